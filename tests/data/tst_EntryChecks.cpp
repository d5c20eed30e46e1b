// What the clerk is told: a crop year outside the years a history can hold
// is refused where it is typed, and a database error is put in words the
// clerk can act on, the database's own code and text kept below them.
#include "core/Clock.h"
#include "data/DataViewBuffer.h"
#include "data/DatabaseErrorMessage.h"
#include "data/Definitions.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"

#include <QTest>

// Runs crop years and database failures through the checks that decide what the clerk reads. One
// table feeds typed years to a one-row farm_info grid under a fixed date, and another feeds error
// facts straight to databaseErrorDetail and compares the whole text. The last test produces a real
// repeated key in a database and looks for the same sentence in the message shown. Declaring the
// metatype lets DatabaseErrorFacts be a column of a QTest table and be fetched again with QFETCH.
Q_DECLARE_METATYPE(DatabaseErrorFacts)

class EntryChecksTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, even a failed one, so a date fixed by cropYearRange
    // does not carry over into the next row or test.
    void cleanup() { Clock::setToday({}); }
    void cropYearRange_data();
    void cropYearRange();
    void databaseErrorWording_data();
    void databaseErrorWording();
    // Supplies the "backend" column that the test fetches, so the same steps run once for each
    // database row added here.
    void repeatedCropYearNamed_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void repeatedCropYearNamed();
};

void EntryChecksTest::cropYearRange_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");

    // This date puts the upper limit at 2027: the year of the date plus one, whatever the month
    // and day.
    const QDate season(2026, 12, 24);
    QTest::newRow("a year of the history") << season << "2020" << true;
    QTest::newRow("the first year") << season << "1900" << true;
    QTest::newRow("before the first") << season << "1899" << false;
    QTest::newRow("next season") << season << "2027" << true;
    QTest::newRow("two seasons ahead") << season << "2028" << false;
    QTest::newRow("a digit too many") << season << "20255" << false;
    QTest::newRow("negative") << season << "-2020" << false;
    QTest::newRow("zero") << season << "0" << false;
    // Clearing the field is accepted although no number is left to compare with the range.
    QTest::newRow("cleared") << season << "" << true;
    // The range moves with the date.
    QTest::newRow("next season in 1999") << QDate(1999, 4, 1) << "2000" << true;
    // In 1999 the limit is 2000, so 2001 is refused here although it would pass under the 2026
    // date. A limit fixed in the code would fail one of the two groups.
    QTest::newRow("two ahead in 1999") << QDate(1999, 4, 1) << "2001" << false;
}

// Types one year as the operator would and follows the outcome both ways: an accepted year is
// stored without a message, a refused one shows exactly one message and leaves the old value.
void EntryChecksTest::cropYearRange()
{
    QFETCH(QDate, today);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    // The date has to be set before the entry, because the limit in the check and in its message
    // follows from it.
    Clock::setToday(today);
    RecordingMessages messages;
    DataViewBuffer grid(Definitions::d_farm_info());
    grid.insertrow(0);
    // A known earlier year makes both outcomes visible: an accepted entry must replace 1998, and a
    // refused one must leave it there.
    QVERIFY(grid.setitem(1, "year", CellValue(std::int32_t(1998))));

    const DataViewBuffer::ItemResult result = grid.setitemFromOperator(1, "year", typed);
    QCOMPARE(result.accepted, accepted);
    if (accepted) {
        QVERIFY(messages.shown.isEmpty());
        // For the cleared row the 1998 must be gone and the item must read back as empty text.
        QCOMPARE(grid.getitemstring(1, "year"), typed.isEmpty() ? QString() : typed);
        return;
    }
    QCOMPARE(messages.shown.size(), 1);
    // The upper year in the text is worked out from the row's date: 2027 for the 2026 rows, 2000
    // for the 1999 ones.
    QCOMPARE(messages.shown.first().text,
             QStringLiteral("The crop year must be a whole number from 1900 to %1 (the year after the current crop year).")
                 .arg(today.year() + 1));
    QCOMPARE(grid.getitemstring(1, "year"), QStringLiteral("1998"));
}

void EntryChecksTest::databaseErrorWording_data()
{
    using Engine = Connection::Engine;
    QTest::addColumn<DatabaseErrorFacts>("facts");
    QTest::addColumn<QString>("detail");

    const QString file = QStringLiteral("/srv/office/tuvary.db");
    // Builds the facts of one failure. Table and repeated key may be left out, and the file name
    // and the two writable flags keep their defaults, so the read-only cases below set them
    // afterwards.
    auto facts = [](Engine engine, const QString &code, const QString &text, const QString &table = {},
                    const QString &key = {}) {
        DatabaseErrorFacts f;
        f.engine = engine;
        f.code = code;
        f.text = text;
        f.table = table;
        f.repeatedKey = key;
        return f;
    };
    const QString sqliteUnique = QStringLiteral("UNIQUE constraint failed: farm_info.year, farm_info.ssn_taxid");
    // The expected text starts with two line breaks because it is a detail to be put below another
    // sentence. The clerk's sentence comes first, then the code and the database's own text
    // unchanged.
    QTest::newRow("crop year twice, SQLite")
        << facts(Engine::SQLite, "19", sqliteUnique, "farm_info", "2020")
        << "\n\nThe crop year 2020 appears twice for this producer: change or delete one of the two rows.\n"
           "Database error 19: " + sqliteUnique;
    // PostgreSQL names the constraint, not the columns as SQLite does, yet the clerk must read the
    // same sentence.
    QTest::newRow("crop year twice, PostgreSQL")
        << facts(Engine::PostgreSQL, "23505", "duplicate key value violates unique constraint \"farm_info_pkey\"",
                 "farm_info", "2020")
        << "\n\nThe crop year 2020 appears twice for this producer: change or delete one of the two rows.\n"
           "Database error 23505: duplicate key value violates unique constraint \"farm_info_pkey\"";
    // Without a repeated key the sentence cannot name the year, so "The crop year 2020" becomes "A
    // crop year". The code differs from the first row too, 2067 instead of 19, with the same text.
    QTest::newRow("crop year twice, not among the rows")
        << facts(Engine::SQLite, "2067", sqliteUnique, "farm_info")
        << "\n\nA crop year appears twice for this producer: change or delete one of the two rows.\n"
           "Database error 2067: " + sqliteUnique;
    // The table chooses the sentence: for producer_info the key is shown as an SSN or Tax ID, not
    // as a crop year.
    QTest::newRow("producer twice")
        << facts(Engine::SQLite, "1555", "UNIQUE constraint failed: producer_info.ssn_taxid", "producer_info",
                 "111223333")
        << "\n\nA producer with SSN or Tax ID 111223333 in this farming state and county is already in the "
           "database.\nDatabase error 1555: UNIQUE constraint failed: producer_info.ssn_taxid";
    // Code 19 also came with the repeated year above, so the code alone cannot choose the
    // sentence. Here the text tells of a NOT NULL constraint, and no sentence is added although a
    // table and key are given.
    QTest::newRow("another constraint stays as it is")
        << facts(Engine::SQLite, "19", "NOT NULL constraint failed: farm_info.year", "farm_info", "2020")
        << "\n\nDatabase error 19: NOT NULL constraint failed: farm_info.year";

    DatabaseErrorFacts readOnlyFile = facts(Engine::SQLite, "10", "disk I/O error");
    readOnlyFile.databaseFile = file;
    readOnlyFile.fileWritable = false;
    QTest::newRow("read-only file") << readOnlyFile
                                    << "\n\nThe database file /srv/office/tuvary.db is read-only: changes cannot "
                                       "be saved until it may be written again.\nDatabase error 10: disk I/O error";
    DatabaseErrorFacts readOnlyFolder = facts(Engine::SQLite, "8", "attempt to write a readonly database");
    readOnlyFolder.databaseFile = file;
    // Only the folder is marked read-only, so the sentence names /srv/office, the file's path
    // without its last part.
    readOnlyFolder.folderWritable = false;
    QTest::newRow("read-only folder")
        << readOnlyFolder
        << "\n\nThe folder /srv/office of the database is read-only: changes cannot be saved until it may be "
           "written again (the database keeps its journal beside the file).\n"
           "Database error 8: attempt to write a readonly database";
    // Same code and text as the read-only file, but the flags keep their defaults: the sentence
    // depends on the flag, not on the I/O error itself.
    DatabaseErrorFacts writable = facts(Engine::SQLite, "10", "disk I/O error");
    writable.databaseFile = file;
    QTest::newRow("I/O error of a writable file") << writable << "\n\nDatabase error 10: disk I/O error";
    QTest::newRow("read-only server")
        << facts(Engine::PostgreSQL, "25006", "cannot execute INSERT in a read-only transaction")
        << "\n\nThe database server accepts no changes at present (it is read-only).\n"
           "Database error 25006: cannot execute INSERT in a read-only transaction";
    // An empty code is printed as -1, so the line keeps its form.
    QTest::newRow("no code") << facts(Engine::SQLite, "", "out of memory") << "\n\nDatabase error -1: out of memory";
}

void EntryChecksTest::databaseErrorWording()
{
    QFETCH(DatabaseErrorFacts, facts);
    QFETCH(QString, detail);
    QCOMPARE(databaseErrorDetail(facts), detail);
}

// Saves four history rows of one producer, two of them for 2020, and checks that the failed update
// names that year and keeps the rows.
void EntryChecksTest::repeatedCropYearNamed()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    RecordingMessages messages;
    DataViewBuffer grid(Definitions::d_farm_info());
    grid.settransobject(db.connection());
    // 2020 stands in rows 2 and 4 with another year between, so the repeated year must be found
    // among all the rows and not just beside its neighbour.
    for (const int year : {2019, 2020, 2021, 2020}) {
        const long row = grid.insertrow(0);
        grid.setitem(row, "year", CellValue(std::int32_t(year)));
        grid.setitem(row, "ssn_taxid", QStringLiteral("111223333"));
        grid.setitem(row, "stat_code", QStringLiteral("46"));
        grid.setitem(row, "county_code", QStringLiteral("011"));
        grid.setitem(row, "crop_code", QStringLiteral("041"));
    }
    QCOMPARE(grid.update(), -1);
    QCOMPARE(messages.shown.size(), 1);
    const QStringList lines = messages.shown.first().text.split(QLatin1Char('\n'));
    const qsizetype sentence = lines.indexOf(
        QStringLiteral("The crop year 2020 appears twice for this producer: change or delete one of the two rows."));
    // The index is -1 when no line matches the sentence in full, and 0 when nothing stands before
    // it. Both fail, since the sentence belongs below an opening text.
    QVERIFY2(sentence > 0, qPrintable(messages.shown.first().text));
    // The database's own words follow on the next line.
    QVERIFY2(lines.value(sentence + 1).startsWith(QStringLiteral("Database error %1: ").arg(db.connection().dbErrorCode())),
             qPrintable(messages.shown.first().text));
    QVERIFY(!messages.shown.first().text.startsWith(QLatin1String("UNIQUE")));
    // A failed update must not drop rows: the clerk needs both 2020 rows to correct one.
    QCOMPARE(grid.rowcount(), 4L);
}

QTEST_GUILESS_MAIN(EntryChecksTest)
#include "tst_EntryChecks.moc"
