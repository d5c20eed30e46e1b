#include "data/BatchedInsert.h"
#include "data/Connection.h"
#include "data/PostgresCopy.h"
#include "data/SqlValue.h"
#include "TestDatabase.h"

#include <QTest>

#include <vector>

class BatchedInsertTest : public QObject
{
    Q_OBJECT

private slots:
    void writesEveryRowAsGiven_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void writesEveryRowAsGiven();
    void namesTheRowAtFault_data();
    void namesTheRowAtFault();
    void goesOnAfterATakenKey_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void goesOnAfterATakenKey();
    void copyCarriesEveryCharacter();
};

namespace {

const QString rateTable = QStringLiteral("current_nisilage_rate");
const QStringList rateColumns{"state_code", "county_code", "year",    "type_code", "practice_code",
                              "coverage",   "r_span",      "low_aph", "high_aph",  "rate"};
// Small batches, so that a few rows fill some and leave the last one short.
const int batchRows = 3;

std::vector<CellValue> rate(const QString &span, const CellValue &low = "0.000", const CellValue &value = "0.062",
                            std::int32_t year = 2026)
{
    return {"46", "017", year, "026", "003", "0.75", span, low, "59.999", value};
}

// The rate table's spans, low yields and rates in key order, null as "null".
QStringList storedRates(Connection &connection)
{
    QSqlQuery query = connection.query();
    QStringList rows;
    if (!query.exec(QStringLiteral("SELECT r_span, low_aph, rate FROM %1 ORDER BY r_span").arg(rateTable)))
        return {QStringLiteral("cannot read: ") + lastErrorOf(connection)};
    while (query.next()) {
        QStringList values{query.value(0).toString()};
        for (int column = 1; column < 3; ++column) {
            const Decimal value = SqlValue::toDecimal(query.value(column), 3);
            values << (value.isNull() ? QStringLiteral("null") : value.toString());
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Opens the write transaction with the rate of span T0 stored.
bool storeRateT0(TestDatabase &db)
{
    return db.connection().beginWrite()
           && db.exec(QStringLiteral("INSERT INTO current_nisilage_rate VALUES ('46', '017', 2026, '026', '003', "
                                     "0.75, 'T0', 0, 59.999, 0.062)"));
}

} // namespace

// Full batches and a short last one arrive whole, text that separates values
// and rows in a bulk copy (tab, line ends, backslash) and non-ASCII included.
void BatchedInsertTest::writesEveryRowAsGiven()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(db.connection().beginWrite());
    BatchedInsert writer(db.connection(), rateTable, rateColumns, BulkWriter::TakenKey::Skipped, batchRows);
    QVERIFY2(writer.isPrepared(), lastErrorOf(db.connection()).constData());
    const std::vector<std::vector<CellValue>> rows{
        rate("R1"),           rate("a\tb"), rate("c\nd", CellValue()),      rate("\\N", "1.5"),
        rate("e\r\\", "2"),   rate("Ré"),   rate("\\\\", "3", CellValue()),
    };
    for (size_t row = 0; row < rows.size(); ++row)
        QVERIFY2(writer.insert(rows[row], qint64(row + 1)), lastErrorOf(db.connection()).constData());
    QVERIFY2(writer.flush(), lastErrorOf(db.connection()).constData());
    QVERIFY(writer.flush());
    QCOMPARE(storedRates(db.connection()), QStringList({
                                               "R1|0.000|0.062",
                                               "Ré|0.000|0.062",
                                               "\\N|1.500|0.062",
                                               "\\\\|3.000|null",
                                               "a\tb|0.000|0.062",
                                               "c\nd|null|0.062",
                                               "e\r\\|2.000|0.062",
                                           }));
}

void BatchedInsertTest::namesTheRowAtFault_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("faultyRow");
    QTest::addColumn<bool>("keyTaken");
    struct Case
    {
        const char *name;
        int faultyRow;
        bool keyTaken;
    };
    // Row 2 holds the key of the row in the table before; 5 repeats row 4's
    // key in the same batch; 7 has a span too long for its column.
    const Case cases[] = {{"key in the table", 2, true}, {"key earlier in the batch", 5, true},
                          {"refused value", 7, false}};
    for (const QString &backend : TestDatabase::backends()) {
        for (const Case &test : cases) {
            QTest::addRow("%s, %s", qPrintable(backend), test.name)
                << backend << test.faultyRow << test.keyTaken;
        }
    }
}

// The row at fault is named however the rows fall into batches, the rows
// before it are written and those after it are not.
void BatchedInsertTest::namesTheRowAtFault()
{
    QFETCH(QString, backend);
    QFETCH(int, faultyRow);
    QFETCH(bool, keyTaken);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(storeRateT0(db));
    BatchedInsert writer(db.connection(), rateTable, rateColumns, BulkWriter::TakenKey::Skipped, batchRows);
    QVERIFY2(writer.isPrepared(), lastErrorOf(db.connection()).constData());
    std::vector<std::vector<CellValue>> rows;
    for (int row = 1; row <= 8; ++row)
        rows.push_back(rate(QStringLiteral("T%1").arg(row)));
    if (faultyRow == 2)
        rows[1] = rate("T0");
    if (faultyRow == 5)
        rows[4] = rate("T4");
    if (faultyRow == 7)
        rows[6] = rate("T777");

    bool failed = false;
    for (size_t row = 0; row < rows.size() && !failed; ++row)
        failed = !writer.insert(rows[row], qint64(row + 1));
    // The last rows wait for their batch; writing them finds the fault.
    QCOMPARE(failed || !writer.flush(), true);
    QCOMPARE(writer.failedTag(), qint64(faultyRow));
    QCOMPARE(writer.keyTaken(), keyTaken);
    QCOMPARE(writer.failedRow().at(6).toText(), rows[size_t(faultyRow - 1)].at(6).toText());
    if (!keyTaken) {
        // The database's own reason for that one row, as a single insert
        // records it; on PostgreSQL the transaction then takes nothing more
        // until the caller rolls it back.
        const QString reason = db.connection().dbErrorText();
        QVERIFY2(reason.contains(QLatin1String("length(r_span)")) || reason.contains(QLatin1String("varying(3)")),
                 qPrintable(reason));
        return;
    }
    QStringList expected{QStringLiteral("T0|0.000|0.062")};
    for (int row = 1; row < faultyRow; ++row)
        expected << QStringLiteral("T%1|0.000|0.062").arg(row);
    QCOMPARE(storedRates(db.connection()), expected);
}

// A caller that goes on past a taken key still has every row after it
// written, those of the same batch included.
void BatchedInsertTest::goesOnAfterATakenKey()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(storeRateT0(db));
    BatchedInsert writer(db.connection(), rateTable, rateColumns, BulkWriter::TakenKey::Skipped, batchRows);
    QList<qint64> taken;
    const auto goOn = [&] {
        do
            taken << writer.failedTag();
        while (!writer.flush());
    };
    for (int row = 1; row <= 8; ++row) {
        // Rows 1 and 5 hold keys the table has.
        const QString span = row == 1 || row == 5 ? QStringLiteral("T0") : QStringLiteral("T%1").arg(row);
        if (!writer.insert(rate(span), row)) {
            QVERIFY(writer.keyTaken());
            goOn();
        }
    }
    if (!writer.flush())
        goOn();
    QCOMPARE(taken, (QList<qint64>{1, 5}));
    QCOMPARE(storedRates(db.connection()), QStringList({"T0|0.000|0.062", "T2|0.000|0.062", "T3|0.000|0.062",
                                                        "T4|0.000|0.062", "T6|0.000|0.062", "T7|0.000|0.062",
                                                        "T8|0.000|0.062"}));
}

// The batches' bulk copy itself, without the row-by-row retry that would
// hide a fault of it.
void BatchedInsertTest::copyCarriesEveryCharacter()
{
    TestDatabase db(QStringLiteral("postgresql"));
    if (!db.isReady())
        return;
    QVERIFY(db.connection().beginWrite());
    PostgresCopy copy(db.connection(), rateTable, rateColumns);
    const std::vector<std::vector<CellValue>> rows{
        rate("a\tb"), rate("c\nd", CellValue()), rate("\\N", "1.5"), rate("e\r\\", "2"), rate("Ré", "0.000", CellValue()),
    };
    QVERIFY2(copy.write(rows) == PostgresCopy::Outcome::Written, lastErrorOf(db.connection()).constData());
    QCOMPARE(storedRates(db.connection()), QStringList({
                                               "Ré|0.000|null",
                                               "\\N|1.500|0.062",
                                               "a\tb|0.000|0.062",
                                               "c\nd|null|0.062",
                                               "e\r\\|2.000|0.062",
                                           }));
    // A refused row fails the whole copy and says why; the transaction goes
    // on with what it held.
    QCOMPARE(copy.write({rate("T1"), rate("T2222")}), PostgresCopy::Outcome::Refused);
    QVERIFY2(db.connection().dbErrorText().contains(QLatin1String("varying(3)")),
             qPrintable(db.connection().dbErrorText()));
    QVERIFY2(copy.write({rate("T1")}) == PostgresCopy::Outcome::Written, lastErrorOf(db.connection()).constData());
    QCOMPARE(storedRates(db.connection()).size(), 6);
    QVERIFY2(db.connection().commit(), lastErrorOf(db.connection()).constData());
    QCOMPARE(storedRates(db.connection()).size(), 6);
}

QTEST_GUILESS_MAIN(BatchedInsertTest)
#include "tst_BatchedInsert.moc"
