#include "RateLoad.h"

#include "Connection.h"
#include "DataViewBuffer.h"
#include "DbfReader.h"
#include "Definitions.h"
#include "Globals.h"
#include "RateInserter.h"
#include "RateValueConverter.h"
#include "Savepoint.h"

#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace {

// How often the progress handler hears of the records passed.
const qint64 progressStep = 1024;

// The crop years the calendar takes.
const int firstYear = 1900;
const int lastYear = 9999;

// The database's codes for a key that is already present.
bool isDuplicateKey(const Connection &sqlca)
{
    const QString code = sqlca.dbErrorCode();
    if (sqlca.engine() == Connection::Engine::SQLite)
        return code == QLatin1String("1555") || code == QLatin1String("2067"); // PRIMARYKEY, UNIQUE
    return code == QLatin1String("23505");                                    // unique_violation
}

QString databaseError(const Connection &sqlca)
{
    return QStringLiteral("DB Error Code: %1 DB Error Message: %2")
        .arg(sqlca.dbErrorCode(), sqlca.dbErrorText().simplified());
}

} // namespace

RateLoad::RateLoad(Connection &sqlca) : m_sqlca(sqlca) {}

void RateLoad::status(const char *text) const
{
    if (m_status)
        m_status(QString::fromLatin1(text));
}

bool RateLoad::fileFailure(RateLoadResult *result, const QString &reason) const
{
    result->message = QStringLiteral("The rates were not updated: %1 The rate table was left as it was.").arg(reason);
    return false;
}

bool RateLoad::databaseFailure(RateLoadResult *result, const QString &what) const
{
    result->databaseFailed = true;
    result->message = QStringLiteral("The rates were not updated: %1. %2. The rate table was left as it was.")
                          .arg(what, databaseError(m_sqlca));
    return false;
}

RateLoadResult RateLoad::run(const QString &path)
{
    RateLoadResult result;
    // With nothing else pending, a failed load also ends the write
    // transaction it began, so that other programs can write again.
    const bool wasWriting = m_sqlca.isWriting();
    if (load(path, &result)) {
        result.succeeded = true;
        status(RateLoadText::done);
        if (!f_yr_calcs(m_sqlca))
            result.calendarError = QStringLiteral("The crop years of the rate table cannot be read. %1")
                                       .arg(databaseError(m_sqlca));
        result.oldestYear = gl_min_db_year;
        result.newestYear = gl_max_db_year;
    } else {
        result.deletedYear.reset();
        result.deletedRows = 0;
        result.insertedRows = 0;
        if (!wasWriting && m_sqlca.isWriting())
            m_sqlca.rollbackWrite();
    }
    status(RateLoadText::ready);
    return result;
}

bool RateLoad::load(const QString &path, RateLoadResult *result)
{
    status(RateLoadText::retrieving);
    // The loader's row buffer: it knows the columns and how a value is stored
    // in each; the rows themselves stream past it.
    const DataViewBuffer dw_currates(Definitions::d_currates());
    const DataViewDefinition &d_currates = dw_currates.definition();
    const qsizetype columnCount = d_currates.columns.size();

    DbfReader reader;
    if (!reader.open(path))
        return fileFailure(result, reader.error());
    if (reader.fields().size() != columnCount) {
        QStringList names;
        for (const DataViewField &field : d_currates.fields)
            names << field.caption.chopped(1).toLower();
        return fileFailure(result, QStringLiteral("%1 has %2 fields; a rate file has %3, in this order: %4.")
                                       .arg(path)
                                       .arg(reader.fields().size())
                                       .arg(columnCount)
                                       .arg(names.join(QStringLiteral(", "))));
    }
    const int yearColumn = d_currates.columnIndex(QStringLiteral("year"));
    std::vector<int> keyColumns;
    for (const QString &key : d_currates.keyColumns)
        keyColumns.push_back(d_currates.columnIndex(key));

    // Made before the savepoint: on PostgreSQL a prepared statement cannot be
    // freed inside a transaction that a failed insert has spoiled.
    std::unique_ptr<RateInserter> inserter = RateInserter::create(m_sqlca, d_currates);
    if (!inserter)
        return databaseFailure(result, QStringLiteral("the rate table cannot be written"));
    QSqlQuery query(m_sqlca.database());

    Savepoint savepoint(m_sqlca, Savepoint::Access::Write);
    if (!savepoint.isOpen())
        return databaseFailure(result, QStringLiteral("the database cannot be written now"));

    status(RateLoadText::deleting);
    // The oldest year as the database holds it now, under the write lock.
    if (!query.exec(QStringLiteral("SELECT MIN(year) FROM %1").arg(d_currates.updateTable)) || !query.next()) {
        m_sqlca.recordError(query.lastError());
        return databaseFailure(result, QStringLiteral("the oldest crop year cannot be read"));
    }
    const QVariant oldest = query.value(0);
    query.finish();
    if (!oldest.isNull()) {
        result->deletedYear = std::int16_t(oldest.toInt());
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE year = ?").arg(d_currates.updateTable));
        query.addBindValue(oldest.toInt());
        if (!query.exec()) {
            m_sqlca.recordError(query.lastError());
            return databaseFailure(result, QStringLiteral("the crop year %1 cannot be deleted").arg(oldest.toInt()));
        }
        result->deletedRows = query.numRowsAffected();
        query.finish();
    }

    status(RateLoadText::importing);
    const qint64 total = reader.recordCount();
    if (m_progress)
        m_progress(0, total);
    RateValueConverter converter(dw_currates);
    QList<CellValue> record;
    std::vector<CellValue> row(static_cast<size_t>(columnCount));
    for (;;) {
        const DbfReader::Next next = reader.next(&record);
        if (next == DbfReader::Next::Failed)
            return fileFailure(result, reader.error());
        if (next == DbfReader::Next::End)
            break;
        const qint64 number = reader.recordsRead();
        const auto field = [&](qsizetype i) {
            const QString name = reader.fields().at(i).name;
            return QStringLiteral("%1, record %2, field %3")
                .arg(path)
                .arg(number)
                .arg(name.isEmpty() ? QString::number(i + 1) : name);
        };
        for (qsizetype i = 0; i < columnCount; ++i) {
            const DataViewBuffer::ItemResult fits = converter.convert(int(i), record.at(i), &row[size_t(i)]);
            if (!fits)
                return fileFailure(result, QStringLiteral("%1: %2").arg(field(i), fits.message));
        }
        // The calendar reads no other years: such a rate could never be found.
        const std::optional<std::int32_t> year = row[size_t(yearColumn)].toInteger();
        if (year && (*year < firstYear || *year > lastYear))
            return fileFailure(result, QStringLiteral("%1: %2 is not a crop year from %3 to %4.")
                                           .arg(field(yearColumn))
                                           .arg(*year)
                                           .arg(firstYear)
                                           .arg(lastYear));
        for (const int key : keyColumns) {
            if (row[size_t(key)].isNull())
                return fileFailure(result, QStringLiteral("%1 is empty; every rate needs its %2.")
                                               .arg(field(key), d_currates.columns.at(key).name));
        }
        if (!inserter->insert(row)) {
            if (!isDuplicateKey(m_sqlca))
                return databaseFailure(result, QStringLiteral("%1, record %2 cannot be inserted").arg(path).arg(number));
            QStringList key;
            for (const int column : keyColumns)
                key << QStringLiteral("%1 %2").arg(d_currates.columns.at(column).name, row[size_t(column)].toText());
            return fileFailure(result, QStringLiteral("%1, record %2 repeats the key of a rate already in the table "
                                                      "or earlier in the file (%3).")
                                           .arg(path)
                                           .arg(number)
                                           .arg(key.join(QStringLiteral(", "))));
        }
        ++result->insertedRows;
        if (m_progress && reader.recordsRead() % progressStep == 0)
            m_progress(reader.recordsRead(), total);
    }
    if (m_progress)
        m_progress(total, total);
    if (result->insertedRows == 0)
        return fileFailure(result, QStringLiteral("%1 holds no rates; loading it would only remove the oldest crop "
                                                  "year.")
                                       .arg(path));

    if (!savepoint.commit())
        return databaseFailure(result, QStringLiteral("the new rates cannot be committed"));
    return true;
}
