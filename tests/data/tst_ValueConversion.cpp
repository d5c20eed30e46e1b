// Values converted to a column without a buffer: the plain functions give the
// stored value or the refusal and tell nobody, and the operator's entry in a
// buffer stores the same value or shows that same refusal, once.
#include "data/DataViewBuffer.h"
#include "RecordingMessages.h"
#include "data/ValueConversion.h"

#include <QTest>

// Sends typed text and program values through the plain conversion functions, then puts the same
// input into a DataViewBuffer and expects the same result. Each table row holds a column, an input
// and either the stored text or the refusal. The definition comes from fixture(), and verifyGiven
// judges what the plain function returned. RecordingMessages shows who speaks: only an operator's
// entry refused by the buffer may show a message. Declaring the metatype lets CellValue be a table
// column.
Q_DECLARE_METATYPE(CellValue)

namespace {

// One column of each kind; the entry limit is below the column's width, so
// the two checks can be told apart.
std::shared_ptr<const DataViewDefinition> fixture()
{
    auto d = std::make_shared<DataViewDefinition>();
    d->name = QStringLiteral("d_fixture");
    // The amount has 6 digits with 2 after the point, which leaves 4 before it. Thirteen
    // characters hold a full phone number with its mask, as in (605)555-1234.
    d->columns = {DataViewColumn::text("name", 5), DataViewColumn::decimal("amount", 2, 6),
                  DataViewColumn::year("year"), DataViewColumn::text("phone", 13)};
    DataViewField name;
    name.name = QStringLiteral("name");
    // The refusals expect "Name" without the colon, so it must be dropped from the caption.
    name.caption = QStringLiteral("Name:");
    name.editStyle = DataViewEditStyle::entry(4);
    DataViewField amount;
    amount.name = QStringLiteral("amount");
    amount.caption = QStringLiteral("Amount");
    DataViewField phone;
    phone.name = QStringLiteral("phone");
    phone.caption = QStringLiteral("Phone");
    phone.editStyle = DataViewEditStyle::editMask(QStringLiteral("(###)###-####"));
    // The year gets no field here, so its refusal falls back on the column's own name, "year".
    d->fields = {name, amount, phone};
    // Null passes the rule, so an amount can be cleared; only a number below zero is refused.
    d->validations = {{QStringLiteral("amount"),
                       [](const CellValue &value) { return value.isNull() || value.toDecimal() >= Decimal(0); },
                       QStringLiteral("The amount cannot be negative."),
                       {}}};
    return d;
}

// What a plain function gave: the refusal expected (null: none), or else the
// value stored.
void verifyGiven(const std::optional<QString> &given, const CellValue &value, const QString &stored,
                 const QString &refusal)
{
    QCOMPARE(given.value_or(QString()), refusal);
    // QCOMPARE treats a null and an empty string as equal, so the line above would let an empty
    // refusal pass as none. This line tells the two apart.
    QCOMPARE(given.has_value(), !refusal.isNull());
    // The value is compared only when it was taken; after a refusal its content is left open.
    if (!given)
        QCOMPARE(value.toText(), stored);
}

} // namespace

// The first pair of slots covers text as typed, with entry limit, mask and rule; the second covers
// values set by the program, bounded by the column alone.
class ValueConversionTest : public QObject
{
    Q_OBJECT

private slots:
    void entered_data();
    void entered();
    void stored_data();
    void stored();
};

void ValueConversionTest::entered_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // null: stays empty
    QTest::addColumn<QString>("refusal"); // null: taken

    // A null pointer for the stored text becomes a null string, which stands for an item that
    // stays empty.
    const auto taken = [](const char *name, const char *column, const char *typed, const char *stored) {
        QTest::newRow(name) << QString::fromLatin1(column) << QString::fromLatin1(typed)
                            << (stored ? QString::fromLatin1(stored) : QString()) << QString();
    };
    const auto refused = [](const char *name, const char *column, const char *typed, const char *refusal) {
        QTest::newRow(name) << QString::fromLatin1(column) << QString::fromLatin1(typed) << QString()
                            << QString::fromUtf8(refusal);
    };
    taken("text", "name", "Ann", "Ann");
    taken("blank is null", "name", "   ", nullptr);
    // Five characters would fit the column's width of 5, so this refusal comes from the entry
    // limit of 4.
    refused("over the entry limit", "name", "Annie", "Name takes at most 4 characters; \"Annie\" has 5.");
    taken("decimal rounded", "amount", "12.345", "12.35");
    // Rounds to 9999.99 and so keeps its 4 whole digits.
    taken("decimal at its widest", "amount", "9999.994", "9999.99");
    refused("not a number", "amount", "twelve", "Amount takes a number; \"twelve\" is not one.");
    // Rounds to 10000.00, which has 5 whole digits: the width is judged on the rounded number,
    // while the message quotes the text as typed.
    refused("too many whole digits", "amount", "9999.995",
            "Amount takes at most 4 digits before the point; \"9999.995\" has more.");
    // The rule sees the number as typed, not as rounded to zero.
    refused("rule before rounding", "amount", "-0.004", "The amount cannot be negative.");
    // What counts is the value, not the spelling: a zero fraction is still a whole number, while
    // the 2026.5 below is not.
    taken("whole year", "year", "2026.0", "2026");
    refused("fraction of a year", "year", "2026.5", "year takes a whole number; \"2026.5\" is not one.");
    taken("mask formats digits", "phone", "6055551234", "(605)555-1234");
    // Only the mask's own signs and blanks are left, so this counts as no entry and not as a phone
    // number.
    taken("mask empty", "phone", "(   )   -    ", nullptr);
}

void ValueConversionTest::entered()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    const std::shared_ptr<const DataViewDefinition> definition = fixture();
    const int index = definition->columnIndex(column);
    QVERIFY(index >= 0);
    RecordingMessages messages;

    // Starting with a text no row expects shows whether the function really wrote its result; for
    // a blank entry it must put null here.
    CellValue value(QStringLiteral("before"));
    const std::optional<QString> given = ValueConversion::entered(*definition, index, definition->field(column),
                                                                  definition->validation(column), typed, &value);
    verifyGiven(given, value, stored, refusal);
    // A failed QCOMPARE in verifyGiven returns only from that helper, so the test has to stop
    // itself.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(messages.shown.isEmpty());

    DataViewBuffer buffer(definition);
    buffer.insertrow(0);
    // The same text goes in by the operator's way, which runs the same checks and also shows the
    // refusal.
    const DataViewBuffer::ItemResult result = buffer.setitemFromOperator(1, column, typed);
    QCOMPARE(result.accepted, refusal.isNull());
    if (refusal.isNull()) {
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(buffer.getitemstring(1, column), stored);
        return;
    }
    QCOMPARE(result.message, refusal);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().text, refusal);
    // The new row started with null, and a refused entry must leave it so.
    QVERIFY(buffer.getitem(1, column).isNull());
}

void ValueConversionTest::stored_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<CellValue>("value");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("refusal");

    // The column's width, not the entry's limit, bounds what the program sets.
    QTest::newRow("text within the width") << "name" << CellValue(QStringLiteral("Annie")) << "Annie" << QString();
    // "Annabel" has 7 characters against a width of 5, while the "Annie" above fits although the
    // operator's entry limit of 4 refused it.
    QTest::newRow("text over the width") << "name" << CellValue(QStringLiteral("Annabel")) << QString()
                                         << "Name takes at most 5 characters; \"Annabel\" has 7.";
    // Half a cent goes away from zero, so -0.005 becomes -0.01. It is also below zero and still
    // taken, because no rule is applied here.
    QTest::newRow("decimal rounded half away")
        << "amount" << CellValue(Decimal::fromString(QStringLiteral("-0.005"))) << "-0.01" << QString();
    QTest::newRow("year from a decimal") << "year" << CellValue(Decimal(2026)) << "2026" << QString();
    QTest::newRow("null stays null") << "amount" << CellValue() << QString() << QString();
}

// Without a rule: the program's values are only converted.
void ValueConversionTest::stored()
{
    QFETCH(QString, column);
    QFETCH(CellValue, value);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    const std::shared_ptr<const DataViewDefinition> definition = fixture();
    RecordingMessages messages;
    CellValue result(QStringLiteral("before"));
    // Takes the column itself and neither field nor rule, unlike entered(), so entry limit and
    // validation cannot come into play.
    const std::optional<QString> given = ValueConversion::stored(
        *definition, definition->columns.at(definition->columnIndex(column)), value, &result);
    verifyGiven(given, result, stored, refusal);
    if (QTest::currentTestFailed())
        return;

    DataViewBuffer buffer(definition);
    buffer.insertrow(0);
    // A refusal of the program's value comes back in the result only; the check below expects no
    // message shown even then.
    const DataViewBuffer::ItemResult set = buffer.setitem(1, column, value);
    QCOMPARE(set.accepted, refusal.isNull());
    QCOMPARE(set.message, refusal);
    QVERIFY(messages.shown.isEmpty());
}

QTEST_GUILESS_MAIN(ValueConversionTest)
#include "tst_ValueConversion.moc"
