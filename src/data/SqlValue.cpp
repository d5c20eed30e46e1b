#include "data/SqlValue.h"

#include <QMetaType>

#include <cmath>

namespace {

// The double times 10^places when that is a whole number the double holds
// exactly, with at most 15 significant digits: then the double is the nearest
// one to that decimal, and its shortest text is that decimal.
std::optional<std::int64_t> scaledWhole(double value, int places)
{
    // Exact as doubles; read by the million, so not computed.
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (!std::isfinite(value) || places < 0 || places > 6 || std::fabs(value) >= powersOfTen[15 - places])
        return std::nullopt;
    const double scale = powersOfTen[places];
    const double scaled = std::nearbyint(value * scale);
    if (scaled / scale != value)
        return std::nullopt;
    return std::int64_t(scaled);
}

} // namespace

QVariant SqlValue::fromDecimal(const Decimal &value)
{
    if (value.isNull())
        return QVariant(QMetaType::fromType<QString>());
    return value.toString();
}

Decimal SqlValue::toDecimal(const QVariant &value, int places)
{
    if (value.isNull())
        return {};
    Decimal result;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // A double that already carries no more than the places is that
        // decimal: made from its scaled whole number, without the detour
        // through its text (exports read them by the million). Zero keeps
        // the long way, which drops a sign.
        const double number = value.toDouble();
        if (const std::optional<std::int64_t> scaled = scaledWhole(number, places); scaled && number != 0)
            return Decimal::fromScaled(*scaled, places);
        result = Decimal::fromDouble(number);
        break;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        result = Decimal(std::int64_t(value.toLongLong()));
        break;
    default:
        result = Decimal::fromString(value.toString());
        break;
    }
    if (places <= 0)
        return result;
    // A value too large to carry the places (1e308 in a file another program
    // wrote) is no figure of the column; it stays as stored, for the
    // calculation to name it.
    const Decimal kept = result.rounded(places);
    return kept.isNull() ? result : kept;
}

std::optional<double> SqlValue::toDouble(const QVariant &value, int places)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return toDouble(qint64(value.toLongLong()), places);
    case QMetaType::Double:
        return toDouble(value.toDouble(), places);
    default:
        return toDecimal(value, places).toDouble();
    }
}

std::optional<double> SqlValue::toDouble(qint64 value, int places)
{
    // Whole numbers up to 2^53 are exact doubles; larger ones go the long way.
    if (std::llabs(value) < (1LL << 53))
        return double(value);
    return toDecimal(QVariant(value), places).toDouble();
}

std::optional<double> SqlValue::toDouble(double value, int places)
{
    // A double that rounding to the column's places leaves alone is the
    // double its decimal text gives back.
    if (scaledWhole(value, places))
        return value;
    return toDecimal(QVariant(value), places).toDouble();
}
