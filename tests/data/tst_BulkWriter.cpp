#include "data/BulkWriter.h"
#include "data/Connection.h"
#include "data/SqlValue.h"
#include "TestDatabase.h"

#include <QTest>

#include <vector>

class BulkWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsArriveAsGiven_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void rowsArriveAsGiven();
    void textAndYearsArriveAsGiven_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void textAndYearsArriveAsGiven();
    void takenKey_data();
    void takenKey();
};

namespace {

const QString rateTable = QStringLiteral("current_nisilage_rate");
const QStringList rateColumns{"state_code", "county_code", "year",    "type_code", "practice_code",
                              "coverage",   "r_span",      "low_aph", "high_aph",  "rate"};

Decimal number(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

std::vector<CellValue> rate(const char *span, const CellValue &low, const CellValue &high, const CellValue &value)
{
    return {"46", "017", 2026, "026", "003", number("0.75"), span, low, high, value};
}

// The rows of the rate table in key order, each value as text: decimals with
// their column's three places, null as "null".
QStringList storedRates(Connection &connection)
{
    QSqlQuery query = connection.query();
    QStringList rows;
    if (!query.exec(QStringLiteral("SELECT year, r_span, coverage, low_aph, high_aph, rate FROM %1 ORDER BY r_span")
                        .arg(rateTable)))
        return {QStringLiteral("cannot read: ") + lastErrorOf(connection)};
    while (query.next()) {
        QStringList values{query.value(0).toString(), query.value(1).toString(),
                           SqlValue::toDecimal(query.value(2), 2).toString()};
        for (int column = 3; column < 6; ++column) {
            const Decimal value = SqlValue::toDecimal(query.value(column), 3);
            values << (value.isNull() ? QStringLiteral("null") : value.toString());
        }
        rows << values.join(QLatin1Char(' '));
    }
    return rows;
}

} // namespace

// Each row gets exactly its own values, though a binding is kept from one row
// to the next when the value repeats: a null after a value, a value after a
// null, a text that only grows or shrinks, a decimal given at other places.
void BulkWriterTest::rowsArriveAsGiven()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(db.connection().beginWrite());
    BulkWriter writer(db.connection(), rateTable, rateColumns);
    QVERIFY2(writer.isPrepared(), lastErrorOf(db.connection()).constData());
    const std::vector<std::vector<CellValue>> rows{
        rate("R1", number("0.000"), number("59.999"), number("0.062")),
        rate("R2", CellValue(), CellValue(), number("0.062")),
        rate("R3", number("60"), CellValue(), number("0.0620")),
        rate("R4", number("60.5"), number("1234567.125"), CellValue()),
        rate("Ré", number("-1.25"), number("1234567.125"), number("0.07")),
    };
    for (const std::vector<CellValue> &row : rows)
        QVERIFY2(writer.insert(row), lastErrorOf(db.connection()).constData());
    QCOMPARE(storedRates(db.connection()), QStringList({
                                               "2026 R1 0.75 0.000 59.999 0.062",
                                               "2026 R2 0.75 null null 0.062",
                                               "2026 R3 0.75 60.000 null 0.062",
                                               "2026 R4 0.75 60.500 1234567.125 null",
                                               "2026 Ré 0.75 -1.250 1234567.125 0.070",
                                           }));
}

// A rate file's values arrive as text, each in a string of its own: a binding
// kept because the text is equal must still follow a text that grows, shrinks
// or turns into a decimal, non-ASCII text and a year that changes back.
void BulkWriterTest::textAndYearsArriveAsGiven()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(db.connection().beginWrite());
    BulkWriter writer(db.connection(), rateTable, rateColumns);
    QVERIFY2(writer.isPrepared(), lastErrorOf(db.connection()).constData());
    const auto text = [](const char *value) { return CellValue(QString::fromUtf8(value)); };
    const auto row = [&](int year, const char *span, const CellValue &low, const CellValue &high,
                         const CellValue &value) {
        return std::vector<CellValue>{text("46"), text("017"), year,     text("026"), text("003"),
                                      text("0.75"), text(span),  low, high, value};
    };
    const std::vector<std::vector<CellValue>> rows{
        row(2026, "R1", text("0.000"), text("59.999"), text("0.062")),
        row(2026, "R10", text("0.000"), CellValue(), text("0.062")),
        row(2027, "R2", text("60.000"), CellValue(), number("0.0620")),
        row(2027, "Ré", text("60.000"), text("60.000"), text("0.062")),
        row(2026, "Rè", text("60.00"), text("60.000"), text("0.07")),
        row(2026, "R", CellValue(), text("60.000"), text("0.07")),
    };
    for (const std::vector<CellValue> &values : rows)
        QVERIFY2(writer.insert(values), lastErrorOf(db.connection()).constData());
    QCOMPARE(storedRates(db.connection()), QStringList({
                                               "2026 R 0.75 null 60.000 0.070",
                                               "2026 R1 0.75 0.000 59.999 0.062",
                                               "2026 R10 0.75 0.000 null 0.062",
                                               "2027 R2 0.75 60.000 null 0.062",
                                               "2026 Rè 0.75 60.000 60.000 0.070",
                                               "2027 Ré 0.75 60.000 60.000 0.062",
                                           }));
}

void BulkWriterTest::takenKey_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("skipped");
    for (const QString &backend : TestDatabase::backends()) {
        QTest::newRow(qPrintable(backend + QStringLiteral(" skipped"))) << backend << true;
        QTest::newRow(qPrintable(backend + QStringLiteral(" fails"))) << backend << false;
    }
}

// A row whose key is taken writes nothing. Skipped, it is told apart from a
// failure and the work goes on (also in PostgreSQL's transaction); otherwise
// it fails with the database's own error.
void BulkWriterTest::takenKey()
{
    QFETCH(QString, backend);
    QFETCH(bool, skipped);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(db.connection().beginWrite());
    BulkWriter writer(db.connection(), rateTable, rateColumns,
                      skipped ? BulkWriter::TakenKey::Skipped : BulkWriter::TakenKey::Fails);
    QVERIFY(writer.insert(rate("R1", number("1"), number("2"), number("0.5"))));
    QVERIFY(!writer.keyTaken());
    QVERIFY(!writer.insert(rate("R1", number("3"), number("4"), number("0.9"))));
    QCOMPARE(writer.keyTaken(), skipped);
    if (!skipped) {
        QVERIFY(!db.connection().dbErrorCode().isEmpty());
        return;
    }
    QVERIFY2(writer.insert(rate("R2", number("3"), number("4"), number("0.9"))),
             lastErrorOf(db.connection()).constData());
    QVERIFY(!writer.keyTaken());
    QCOMPARE(storedRates(db.connection()),
             QStringList({"2026 R1 0.75 1.000 2.000 0.500", "2026 R2 0.75 3.000 4.000 0.900"}));
}

QTEST_GUILESS_MAIN(BulkWriterTest)
#include "tst_BulkWriter.moc"
