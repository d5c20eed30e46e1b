/*
 * Carries values between what the operator typed, what a column stores and what a database
 * statement takes and returns. entered() turns typed text into a cell value and passes it to
 * stored(), which checks and converts it by the column's type; bound() and fetched() cross to and
 * from QVariant. A refusal comes back as text, and the caller's result is left untouched by it.
 * The powers of ten that bound decimals are kept in shared tables, filled on first use.
 */
#include "data/ValueConversion.h"

#include "core/Characters.h"
#include "core/EditMask.h"
#include "data/SqlValue.h"

#include <QMetaType>

#include <vector>

namespace {

// Whether the text is empty or only spaces, without trimming a copy of it.
bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    // An empty text never enters the loop and so counts as blank.
    return true;
}

// 10 to the power, made once for the widths of the columns: a bulk import
// checks every value against it.
Decimal powerOfTen(int exponent)
{
    // The index is the exponent itself, so the loop must start at 0 and leave no gaps.
    static const std::vector<Decimal> powers = [] {
        std::vector<Decimal> made;
        for (int i = 0; i <= 34; ++i)
            made.push_back(Decimal::fromString(QStringLiteral("1E%1").arg(i)));
        return made;
    }();
    // An exponent outside the table is parsed on each call. It can be negative: a column of width
    // 2 with 4 places gives -2, and so a bound of 0.01.
    return exponent >= 0 && exponent < int(powers.size()) ? powers[size_t(exponent)]
                                                          : Decimal::fromString(QStringLiteral("1E%1").arg(exponent));
}

// The same, carrying the places of the value it bounds: decimals of one
// quantum compare much faster. Made once for the usual widths.
Decimal powerOfTen(int exponent, int places)
{
    const int mostExponent = 24;
    const int mostPlaces = 10;
    // One run of 11 entries for each exponent, in order of places; the index computed at the end
    // relies on this order.
    static const std::vector<Decimal> powers = [] {
        std::vector<Decimal> made;
        for (int e = 0; e <= mostExponent; ++e) {
            for (int p = 0; p <= mostPlaces; ++p)
                made.push_back(powerOfTen(e).rounded(p));
        }
        return made;
    }();
    // Outside the table the bound has the same value and only lacks the matching places, so the
    // comparison gives the same answer.
    if (exponent < 0 || exponent > mostExponent || places < 0 || places > mostPlaces)
        return powerOfTen(exponent);
    // Exponent 3 with 2 places is entry 3 * 11 + 2 = 35, which holds 1000.00.
    return powers[size_t(exponent * (mostPlaces + 1) + places)];
}

} // namespace

namespace ValueConversion {

QString columnLabel(const DataViewDefinition &definition, const QString &column)
{
    // The trim comes before the colon is cut, so "Year: " becomes "Year". A column without a
    // field, or with a caption of only a colon, goes by its own name.
    const DataViewField *field = definition.field(column);
    QString caption = field ? field->caption.trimmed() : QString();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.isEmpty() ? column : caption;
}

std::optional<QString> stored(const DataViewDefinition &definition, const DataViewColumn &column,
                              const CellValue &value, CellValue *result)
{
    // The caption only for a refusal: loads convert values by the million.
    const auto name = [&]() { return columnLabel(definition, column.name); };
    // Null is taken for every column type before any check, so the checks below deal with real
    // values only.
    if (value.isNull()) {
        *result = CellValue();
        return {};
    }
    switch (column.type) {
    case DataViewColumn::Type::Text: {
        // A width of 0 sets no limit. With width 5, four emoji take 8 units and get past the first
        // test, but count as 4 characters and are accepted.
        const QString text = value.toText();
        // Units bound the characters from above: most values need no count.
        if (column.width > 0 && text.size() > column.width && Characters::count(text) > column.width)
            return QStringLiteral("%1 takes at most %2 characters; \"%3\" has %4.")
                .arg(name())
                .arg(column.width)
                .arg(Characters::shownValue(text))
                .arg(Characters::count(text));
        *result = text;
        return {};
    }
    case DataViewColumn::Type::Decimal: {
        const Decimal number = value.toDecimal();
        // Null values have already returned, so a null decimal here means that the value could not
        // be read as a number.
        if (number.isNull())
            return QStringLiteral("%1 takes a number; \"%2\" is not one.")
                .arg(name(), Characters::shownValue(value.toText()));
        // Rounding comes before the width check because it can add a digit: with width 5 and 2
        // places, 999.995 becomes 1000.00 and must be refused.
        const Decimal rounded = number.rounded(column.places);
        if (column.width > 0) {
            // The table holds `width` digits in all, `places` of them after the point.
            const int wholeDigits = column.width - column.places;
            // The bound is exclusive: for 3 whole digits it is 1000, so 999.99 fits and 1000.00
            // does not. The sign is dropped first, so negative numbers get the same room.
            const Decimal limit = powerOfTen(wholeDigits, column.places);
            if (!((rounded.isNegative() ? -rounded : rounded) < limit))
                return QStringLiteral("%1 takes at most %2 digits before the point; \"%3\" has more.")
                    .arg(name())
                    .arg(wholeDigits)
                    .arg(Characters::shownValue(value.toText()));
        }
        *result = rounded;
        return {};
    }
    case DataViewColumn::Type::Year: {
        const Decimal number = value.toDecimal();
        const std::optional<std::int32_t> year = number.toInt32();
        // Comparing the integer with the number it came from refuses fractions such as 2024.5,
        // whichever way the conversion treats them.
        if (number.isNull() || !year || !(Decimal(*year) == number))
            return QStringLiteral("%1 takes a whole number; \"%2\" is not one.")
                .arg(name(), Characters::shownValue(value.toText()));
        *result = *year;
        return {};
    }
    }
    return {};
}

std::optional<QString> entered(const DataViewDefinition &definition, int column, const DataViewField *field,
                               const DataViewValidation *rule, const QString &typed, CellValue *result)
{
    const DataViewColumn &type = definition.columns.at(column);
    CellValue entry;
    // A masked field goes through its mask even when the text is blank, so the mask decides what
    // blank input becomes. In other fields blank text leaves the entry null.
    if (field && field->editStyle.kind == DataViewEditStyle::Kind::EditMask) {
        const EditMask::Result masked = EditMask(field->editStyle.mask).fromInput(typed);
        if (!masked.ok)
            return QStringLiteral("%1: %2").arg(columnLabel(definition, type.name), masked.message);
        entry = masked.text;
    } else if (!isBlank(typed)) {
        // This limit belongs to the field and applies besides the column's width, which stored()
        // checks afterwards.
        if (field && field->editStyle.kind == DataViewEditStyle::Kind::Entry && field->editStyle.limit > 0
            && typed.size() > field->editStyle.limit && Characters::count(typed) > field->editStyle.limit)
            return QStringLiteral("%1 takes at most %2 characters; \"%3\" has %4.")
                .arg(columnLabel(definition, type.name))
                .arg(field->editStyle.limit)
                .arg(Characters::shownValue(typed))
                .arg(Characters::count(typed));
        entry = typed;
    }
    // Converted into a local first, so that a refusal by the rule below also leaves the caller's
    // result as it was.
    CellValue converted;
    if (std::optional<QString> refusal = stored(definition, type, entry, &converted))
        return refusal;
    if (rule) {
        // The rule judges the number as typed, before it is rounded to the
        // column's places (-0.004 is negative, though it rounds to zero).
        const bool number = type.type == DataViewColumn::Type::Decimal;
        // Null entries, texts and years are judged in their converted form, so a rule must be
        // ready to be given a null.
        const CellValue judged = number && !entry.isNull() ? CellValue(entry.toDecimal()) : converted;
        if (rule->accepts && !rule->accepts(judged))
            return rule->text();
    }
    *result = std::move(converted);
    return {};
}

QVariant bound(const DataViewColumn &column, const CellValue &value)
{
    switch (column.type) {
    case DataViewColumn::Type::Decimal:
        return SqlValue::fromDecimal(value.toDecimal());
    case DataViewColumn::Type::Year: {
        const std::optional<std::int32_t> year = value.toInteger();
        // A null year still carries the int type, as a null text carries QString below.
        return year ? QVariant(*year) : QVariant(QMetaType::fromType<int>());
    }
    case DataViewColumn::Type::Text:
        break;
    }
    return value.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value.toText());
}

CellValue fetched(const DataViewColumn &column, const QVariant &value)
{
    // A database null becomes a null cell before the column's type is looked at.
    if (value.isNull())
        return {};
    switch (column.type) {
    case DataViewColumn::Type::Decimal:
        return SqlValue::toDecimal(value, column.places);
    case DataViewColumn::Type::Year: {
        bool ok = false;
        const int year = value.toInt(&ok);
        // A value that does not read directly as an int, such as the text "2024.0", is read as a
        // decimal first.
        return ok ? CellValue(std::int32_t(year)) : CellValue(SqlValue::toDecimal(value).toInt32());
    }
    case DataViewColumn::Type::Text:
        break;
    }
    return value.toString();
}

} // namespace ValueConversion
