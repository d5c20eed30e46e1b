/*
 * Replaces the oldest year of the rate table by the records of a dBase file, in steps that share
 * the state in m_loading. begin() checks the file, opens a savepoint and deletes the old year;
 * loadRecords() converts, checks and inserts a number of records a call; commit() makes the change
 * final and reads the calendar again. A failure first writes its message into m_result and then
 * goes through takeBack(), which undoes the database work and ends the load. m_loading is
 * therefore set exactly while there is something to take back.
 */
#include "reference/RateLoad.h"

#include "data/BatchedInsert.h"
#include "data/Connection.h"
#include "reference/DbfReader.h"
#include "data/Definitions.h"
#include "data/Globals.h"
#include "reference/RateValueConverter.h"
#include "data/Savepoint.h"

#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace {

// How often the progress handler hears of the records passed.
const qint64 progressStep = 1024;

// The crop years the calendar takes.
const int firstYear = 1900;
// Both bounds are allowed: 1900 and 9999 pass, 1899 and 10000 are refused.
const int lastYear = 9999;

QString databaseError(const Connection &sqlca)
{
    // simplified() folds line breaks in the database's text into blanks, so the message stays on
    // one line.
    return QStringLiteral("DB Error Code: %1 DB Error Message: %2")
        .arg(sqlca.dbErrorCode(), sqlca.dbErrorText().simplified());
}

} // namespace

// What a load holds between its steps.
struct RateLoad::Loading
{
    QString path;
    // The rate table's columns and how a value is stored in each; the rows
    // themselves stream past into the writer.
    const std::shared_ptr<const DataViewDefinition> d_currates = Definitions::d_currates();
    DbfReader reader;
    // Positions in the definition's columns, which are also positions in `record` and `row`;
    // prepare() fills them in.
    int yearColumn = -1;
    std::vector<int> keyColumns;
    std::unique_ptr<BatchedInsert> writer;
    // Made after the writer and let go before it: on PostgreSQL a prepared
    // statement cannot be freed inside a transaction that a failed insert has
    // spoiled.
    std::unique_ptr<Savepoint> savepoint;
    std::unique_ptr<RateValueConverter> converter;
    // The record as read and the row as converted, both used again for the next record.
    QList<CellValue> record;
    std::vector<CellValue> row;
    qint64 total = 0;
    // With nothing else pending, a failed load also ends the write
    // transaction it began, so that other programs can write again.
    bool wasWriting = false;
};

RateLoad::RateLoad(Connection &sqlca) : m_sqlca(sqlca) {}

RateLoad::~RateLoad()
{
    // A load dropped before its commit must not leave the old year deleted.
    if (m_loading)
        takeBack();
}

void RateLoad::status(const char *text) const
{
    if (m_status)
        m_status(QString::fromLatin1(text));
}

bool RateLoad::fileFailure(const QString &reason)
{
    // Sets the message and nothing else; undoing the load is left to begin() and loadRecords(),
    // which call takeBack() when a step fails.
    m_result.message = QStringLiteral("The rates were not updated: %1 The rate table was left as it was.").arg(reason);
    return false;
}

bool RateLoad::databaseFailure(const QString &what)
{
    // Takes code and text from the connection as they stand, so it has to be called before
    // takeBack() or other database work can change them.
    m_result.databaseFailed = true;
    m_result.message = QStringLiteral("The rates were not updated: %1. %2. The rate table was left as it was.")
                           .arg(what, databaseError(m_sqlca));
    return false;
}

RateLoadResult RateLoad::run(const QString &path)
{
    if (begin(path)) {
        Step step;
        do
            step = loadRecords(progressStep);
        while (step == Step::More);
        // A failed load has already been taken back by loadRecords(), and m_result holds the
        // reason.
        if (step == Step::Loaded)
            commit();
    }
    return m_result;
}

bool RateLoad::begin(const QString &path)
{
    // An unfinished load is taken back before the result is cleared, because takeBack() writes
    // into m_result as well.
    if (m_loading)
        takeBack();
    m_result = RateLoadResult();
    m_loading = std::make_unique<Loading>();
    // Noted before prepare() opens the savepoint; afterwards a transaction begun by the load could
    // not be told from one the caller already had.
    m_loading->wasWriting = m_sqlca.isWriting();
    if (prepare(path))
        return true;
    takeBack();
    return false;
}

void RateLoad::takeBack()
{
    // The counts are cleared because the work they tell of is undone; message and databaseFailed
    // stay, to say why.
    m_result.succeeded = false;
    m_result.deletedYear.reset();
    m_result.deletedRows = 0;
    m_result.insertedRows = 0;
    m_loading->savepoint.reset();
    // A transaction that was already open belongs to the caller and is left to go on. wasWriting
    // lives in m_loading, so that is let go only after this test.
    if (!m_loading->wasWriting && m_sqlca.isWriting())
        m_sqlca.rollbackWrite();
    m_loading.reset();
    status(RateLoadText::ready);
}

void RateLoad::cancel()
{
    // Without a running load the result of the last one stays as it is.
    if (!m_loading)
        return;
    m_result.message = QStringLiteral("The rates were not updated: the load was cancelled. The rate table was left "
                                      "as it was.");
    takeBack();
}

// To be called once loadRecords() has given Loaded: the writer's last rows are flushed only when
// the end of the file is reached.
bool RateLoad::commit()
{
    if (!m_loading)
        return false;
    if (!m_loading->savepoint->commit()) {
        databaseFailure(QStringLiteral("the new rates cannot be committed"));
        takeBack();
        return false;
    }
    // From here the load stands. With m_loading gone, neither the destructor nor a later cancel()
    // can try to take it back, and a calendar that cannot be read does not undo it.
    m_loading.reset();
    m_result.succeeded = true;
    status(RateLoadText::done);
    if (!f_yr_calcs(m_sqlca))
        m_result.calendarError =
            QStringLiteral("The crop years of the rate table cannot be read. %1").arg(databaseError(m_sqlca));
    // The years come from globals, so they are copied after f_yr_calcs() has run.
    m_result.oldestYear = gl_min_db_year;
    m_result.newestYear = gl_max_db_year;
    status(RateLoadText::ready);
    return true;
}

// The file is opened and its fields counted before the savepoint is asked for, so an unreadable or
// wrongly shaped file is refused without holding up other writers.
bool RateLoad::prepare(const QString &path)
{
    Loading &loading = *m_loading;
    loading.path = path;
    status(RateLoadText::retrieving);
    const DataViewDefinition &d_currates = *loading.d_currates;
    const qsizetype columnCount = d_currates.columns.size();

    if (!loading.reader.open(path))
        return fileFailure(loading.reader.error());
    // Fields are matched to columns by position, so their names are not compared; the count is
    // what is checked here, and loadRecord() relies on it when it indexes the record by column.
    if (loading.reader.fields().size() != columnCount) {
        QStringList names;
        for (const DataViewField &field : d_currates.fields)
            names << field.caption.chopped(1).toLower();
        return fileFailure(QStringLiteral("%1 has %2 fields; a rate file has %3, in this order: %4.")
                               .arg(path)
                               .arg(loading.reader.fields().size())
                               .arg(columnCount)
                               .arg(names.join(QStringLiteral(", "))));
    }
    loading.yearColumn = d_currates.columnIndex(QStringLiteral("year"));
    for (const QString &key : d_currates.keyColumns)
        loading.keyColumns.push_back(d_currates.columnIndex(key));

    QStringList columns;
    for (const DataViewColumn &column : d_currates.columns)
        columns << column.name;
    loading.writer =
        std::make_unique<BatchedInsert>(m_sqlca, d_currates.updateTable, columns, BulkWriter::TakenKey::Skipped);
    if (!loading.writer->isPrepared())
        return databaseFailure(QStringLiteral("the rate table cannot be written"));
    QSqlQuery query(m_sqlca.database());

    // The deletion and the inserts come after this point, so that giving up the savepoint takes
    // back both.
    loading.savepoint = std::make_unique<Savepoint>(m_sqlca, Savepoint::Access::Write);
    if (!loading.savepoint->isOpen())
        return databaseFailure(QStringLiteral("the database cannot be written now"));

    status(RateLoadText::deleting);
    // The oldest year as the database holds it now, under the write lock.
    if (!query.exec(QStringLiteral("SELECT MIN(year) FROM %1").arg(d_currates.updateTable)) || !query.next()) {
        m_sqlca.recordError(query.lastError());
        return databaseFailure(QStringLiteral("the oldest crop year cannot be read"));
    }
    // Copied out before finish() lets go of the result row.
    const QVariant oldest = query.value(0);
    query.finish();
    // MIN over an empty table still gives one row, holding null. Nothing is deleted then, and
    // deletedYear stays unset.
    if (!oldest.isNull()) {
        m_result.deletedYear = std::int16_t(oldest.toInt());
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE year = ?").arg(d_currates.updateTable));
        query.addBindValue(oldest.toInt());
        if (!query.exec()) {
            m_sqlca.recordError(query.lastError());
            return databaseFailure(QStringLiteral("the crop year %1 cannot be deleted").arg(oldest.toInt()));
        }
        // Read before finish(), after which the query is no longer active and Qt gives -1.
        m_result.deletedRows = query.numRowsAffected();
        query.finish();
    }

    status(RateLoadText::importing);
    // Deleted records are counted in the total, as they are in recordsRead(), so that progress can
    // reach it.
    loading.total = loading.reader.recordCount();
    if (m_progress)
        m_progress(0, loading.total);
    loading.converter = std::make_unique<RateValueConverter>(*loading.d_currates);
    loading.row.resize(static_cast<size_t>(columnCount));
    return true;
}

// The end shows only when a read finds no record: with 1024 records and a count of 1024, the first
// call gives More and the second Loaded.
RateLoad::Step RateLoad::loadRecords(qint64 count)
{
    if (!m_loading)
        return Step::Failed;
    for (qint64 i = 0; i < count; ++i) {
        const Step step = loadRecord();
        // This destroys m_loading, so no further record may be read; the return below sees to
        // that.
        if (step == Step::Failed)
            takeBack();
        if (step != Step::More)
            return step;
    }
    return Step::More;
}

// Failures here set the message and give Failed without calling takeBack(), since the references
// below point into m_loading.
RateLoad::Step RateLoad::loadRecord()
{
    Loading &loading = *m_loading;
    DbfReader &reader = loading.reader;
    const DataViewDefinition &d_currates = *loading.d_currates;
    const QString &path = loading.path;
    std::vector<CellValue> &row = loading.row;
    const DbfReader::Next next = reader.next(&loading.record);
    if (next == DbfReader::Next::Failed) {
        fileFailure(reader.error());
        return Step::Failed;
    }
    if (next == DbfReader::Next::End) {
        // Rows may still be waiting in the writer, so a refusal can come out here for a record
        // read some time ago.
        if (!loading.writer->flush())
            return insertFailure();
        if (m_progress)
            m_progress(loading.total, loading.total);
        // A file without records, or with deleted ones only, gets this far after the old year was
        // deleted. Failing brings that year back.
        if (m_result.insertedRows == 0) {
            fileFailure(QStringLiteral("%1 holds no rates; loading it would only remove the oldest crop year.")
                            .arg(path));
            return Step::Failed;
        }
        return Step::Loaded;
    }
    // Deleted records count too: when the first record is deleted, the first one given is number
    // 2.
    const qint64 number = reader.recordsRead();
    const auto field = [&](qsizetype i) {
        const QString name = reader.fields().at(i).name;
        return QStringLiteral("%1, record %2, field %3")
            .arg(path)
            .arg(number)
            .arg(name.isEmpty() ? QString::number(i + 1) : name);
    };
    for (qsizetype i = 0; i < qsizetype(row.size()); ++i) {
        // The value is moved out of the record, so the checks below must read `row`.
        if (const std::optional<QString> refusal =
                loading.converter->convert(int(i), std::move(loading.record[i]), &row[size_t(i)])) {
            fileFailure(QStringLiteral("%1: %2").arg(field(i), *refusal));
            return Step::Failed;
        }
    }
    // The calendar reads no other years: such a rate could never be found.
    const std::optional<std::int32_t> year = row[size_t(loading.yearColumn)].toInteger();
    // A year without an integer value passes here; an empty key column is refused by the loop
    // below.
    if (year && (*year < firstYear || *year > lastYear)) {
        fileFailure(QStringLiteral("%1: %2 is not a crop year from %3 to %4.")
                        .arg(field(loading.yearColumn))
                        .arg(*year)
                        .arg(firstYear)
                        .arg(lastYear));
        return Step::Failed;
    }
    for (const int key : loading.keyColumns) {
        if (row[size_t(key)].isNull()) {
            fileFailure(QStringLiteral("%1 is empty; every rate needs its %2.")
                            .arg(field(key), d_currates.columns.at(key).name));
            return Step::Failed;
        }
    }
    // The record number goes along as a tag, so that a row refused in a later batch can still be
    // named.
    if (!loading.writer->insert(row, number))
        return insertFailure();
    // Counts rows handed to the writer, which may not have reached the table yet; a failure sets
    // the count back to 0.
    ++m_result.insertedRows;
    // Numbers of deleted records are passed over: if record 1024 is deleted, the next report comes
    // at 2048 or at the end.
    if (m_progress && number % progressStep == 0)
        m_progress(number, loading.total);
    return Step::More;
}

RateLoad::Step RateLoad::insertFailure()
{
    const Loading &loading = *m_loading;
    const BatchedInsert &writer = *loading.writer;
    const DataViewDefinition &d_currates = *loading.d_currates;
    // A taken key is a fault of the file, so databaseFailed stays false; other refusals carry the
    // database's own code and text.
    if (!writer.keyTaken()) {
        databaseFailure(QStringLiteral("%1, record %2 cannot be inserted").arg(loading.path).arg(writer.failedTag()));
        return Step::Failed;
    }
    QStringList key;
    // The values come from the row the writer names, not from loading.row, which may already hold
    // a later record. A part of the key reads like "year 2001".
    for (const int column : loading.keyColumns)
        key << QStringLiteral("%1 %2").arg(d_currates.columns.at(column).name,
                                            writer.failedRow()[size_t(column)].toText());
    fileFailure(QStringLiteral("%1, record %2 repeats the key of a rate already in the table or earlier in the "
                               "file (%3).")
                    .arg(loading.path)
                    .arg(writer.failedTag())
                    .arg(key.join(QStringLiteral(", "))));
    return Step::Failed;
}
