#include "rating/PostgresHistoryStream.h"

#include "data/Connection.h"
#include "data/DatabaseErrorLine.h"
#include "rating/HistoryRows.h"
#include "data/SqlValue.h"

#include <QVariant>

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

const char cursorName[] = "tuvary_producer_history";
// Rows a batch of the cursor brings: large enough that the round trips do not
// count, small enough that a batch stays a few megabytes.
constexpr int batchRows = 20000;
const char fetchSql[] = "FETCH FORWARD 20000 FROM tuvary_producer_history";
// Rows between two reads of what the server has sent meanwhile, so the
// socket's buffer never fills and stops the server while the client rates.
constexpr int rowsBetweenReads = 1000;

constexpr int keyColumns = 3;
constexpr int historyKeyColumn = 3;
constexpr int firstValueColumn = 4;

// Plain decimal text ("-12.5") with no more than `places` digits after the
// point: its double is the one the decimal detour gives, read directly.
std::optional<double> plainNumber(const char *text, int size, int places)
{
    const char *end = text + size;
    const char *cursor = text;
    if (cursor != end && *cursor == '-')
        ++cursor;
    const char *digits = cursor;
    while (cursor != end && *cursor >= '0' && *cursor <= '9')
        ++cursor;
    if (cursor == digits)
        return std::nullopt;
    if (cursor != end) {
        if (*cursor != '.')
            return std::nullopt;
        const char *fraction = ++cursor;
        while (cursor != end && *cursor >= '0' && *cursor <= '9')
            ++cursor;
        if (cursor != end || cursor - fraction > places)
            return std::nullopt;
    }
    // Longer numbers than decimal128 carries go the long way.
    if (size > 34)
        return std::nullopt;
    double value = 0;
    if (std::from_chars(text, end, value).ec != std::errc())
        return std::nullopt;
    return value;
}

// The result of the statement sent: its first error, which names the cause
// (a session ended by the server also reports the closed connection after
// it), or else its last result.
PGresult *resultOf(PGconn *db, bool sent)
{
    if (!sent)
        return nullptr;
    PGresult *kept = nullptr;
    while (PGresult *result = PQgetResult(db)) {
        if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
            PQclear(result);
            continue;
        }
        PQclear(kept);
        kept = result;
    }
    return kept;
}

PGresult *run(PGconn *db, const char *sql)
{
    return resultOf(db, PQsendQuery(db, sql) == 1);
}

// Whether the connection's transaction has written nothing yet (the server
// numbers a transaction at its first write): rows written and not committed
// are seen in that transaction only.
bool hasNoWrites(PGconn *db)
{
    PGresult *result = run(db, PQserverVersion(db) >= 130000 ? "SELECT pg_current_xact_id_if_assigned()"
                                                             : "SELECT txid_current_if_assigned()");
    const bool none = result && PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1
                      && PQgetisnull(result, 0, 0);
    PQclear(result);
    return none;
}

} // namespace

std::unique_ptr<PostgresHistoryStream> PostgresHistoryStream::open(Connection &sqlca,
                                                                   const std::optional<ProducerKey> &only,
                                                                   QString *error)
{
    PGconn *db = sqlca.nativePostgres();
    if (!db) {
        *error = databaseErrorLine(QStringLiteral("-1"), QStringLiteral("the database is not a PostgreSQL connection"));
        return nullptr;
    }
    std::unique_ptr<PostgresHistoryStream> stream(new PostgresHistoryStream(sqlca, db));
    if (only) {
        const QByteArray sql =
            statement(QStringLiteral("WHERE p.ssn_taxid = $1 AND p.state_code = $2 AND p.county_code = $3"), false)
                .toUtf8();
        const QByteArray values[] = {only->ssn_taxid.toUtf8(), only->state_code.toUtf8(), only->county_code.toUtf8()};
        const char *parameters[] = {values[0].constData(), values[1].constData(), values[2].constData()};
        const bool sent = PQsendQueryParams(db, sql.constData(), 3, nullptr, parameters, nullptr, nullptr, 0) == 1;
        if (!stream->accept(resultOf(db, sent), PGRES_TUPLES_OK)) {
            *error = stream->error();
            return nullptr;
        }
        return stream;
    }
    if (PGconn *reader = readerOn(db)) {
        stream->m_reader = reader;
        stream->m_db = reader;
    }
    const QByteArray declare =
        QByteArray("DECLARE ") + cursorName + " NO SCROLL CURSOR FOR " + statement(QString(), false).toUtf8();
    PGresult *declared = run(stream->m_db, declare.constData());
    const bool ok = stream->accept(declared, PGRES_COMMAND_OK);
    PQclear(stream->m_result);
    stream->m_result = nullptr;
    if (!ok || !stream->fetchBatch()) {
        *error = stream->error();
        return nullptr;
    }
    stream->m_cursorOpen = true;
    stream->askNextBatch();
    return stream;
}

PGconn *PostgresHistoryStream::readerOn(PGconn *db)
{
    if (!hasNoWrites(db))
        return nullptr;
    std::vector<QByteArray> keywords;
    std::vector<QByteArray> values;
    if (PQconninfoOption *options = PQconninfo(db)) {
        for (const PQconninfoOption *option = options; option->keyword; ++option) {
            if (option->val && *option->val) {
                keywords.emplace_back(option->keyword);
                values.emplace_back(option->val);
            }
        }
        PQconninfoFree(options);
    }
    std::vector<const char *> keywordPointers;
    std::vector<const char *> valuePointers;
    for (size_t i = 0; i < keywords.size(); ++i) {
        keywordPointers.push_back(keywords[i].constData());
        valuePointers.push_back(values[i].constData());
    }
    keywordPointers.push_back(nullptr);
    valuePointers.push_back(nullptr);
    PGconn *reader = PQconnectdbParams(keywordPointers.data(), valuePointers.data(), 0);
    if (PQstatus(reader) != CONNECTION_OK || PQsetClientEncoding(reader, "UTF8") != 0) {
        PQfinish(reader);
        return nullptr;
    }
    // One snapshot for the whole run, of the rows committed when it starts:
    // what a cursor in the driver's read-committed transaction would read.
    // (A snapshot exported by the driver's connection cannot be had inside
    // the run's read savepoint.)
    PGresult *begun = run(reader, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const bool ok = begun && PQresultStatus(begun) == PGRES_COMMAND_OK;
    PQclear(begun);
    if (!ok) {
        PQfinish(reader);
        return nullptr;
    }
    return reader;
}

void PostgresHistoryStream::askNextBatch()
{
    // A short batch was the cursor's last.
    if (!m_reader || m_batchAsked || !m_result || PQntuples(m_result) < batchRows)
        return;
    m_batchAsked = PQsendQuery(m_db, fetchSql) == 1;
}

PostgresHistoryStream::PostgresHistoryStream(Connection &sqlca, PGconn *db) : m_sqlca(sqlca), m_db(db) {}

PostgresHistoryStream::~PostgresHistoryStream()
{
    PQclear(m_result);
    PQclear(m_batchAhead);
    if (m_reader) {
        // The server ends the reading transaction with its session.
        PQfinish(m_reader);
        return;
    }
    // A transaction spoiled by a failed statement has lost the cursor already.
    if (m_cursorOpen && PQtransactionStatus(m_db) == PQTRANS_INTRANS)
        PQclear(run(m_db, (QByteArray("CLOSE ") + cursorName).constData()));
}

QString PostgresHistoryStream::recordFailure(PGresult *result)
{
    m_sqlca.recordError(m_db, result);
    return databaseErrorLine(m_sqlca.dbErrorCode(), m_sqlca.dbErrorText());
}

bool PostgresHistoryStream::accept(PGresult *result, int wantedStatus)
{
    PQclear(m_result);
    m_result = result;
    m_row = -1;
    if (result && PQresultStatus(result) == wantedStatus)
        return true;
    m_error = recordFailure(result);
    PQclear(m_result);
    m_result = nullptr;
    m_ended = true;
    return false;
}

bool PostgresHistoryStream::fetchBatch()
{
    PGresult *batch = m_batchAhead;
    m_batchAhead = nullptr;
    if (!batch)
        batch = m_batchAsked ? resultOf(m_db, true) : run(m_db, fetchSql);
    m_batchAsked = false;
    if (!accept(batch, PGRES_TUPLES_OK))
        return false;
    askNextBatch();
    return true;
}

bool PostgresHistoryStream::rows(const QByteArray &sql, const QStringList &values, QStringList *columns,
                                 std::vector<QStringList> *rows)
{
    // The connection runs one statement at a time.
    if (m_batchAsked) {
        m_batchAhead = resultOf(m_db, true);
        m_batchAsked = false;
    }
    std::vector<QByteArray> texts;
    std::vector<const char *> parameters;
    for (const QString &value : values)
        texts.push_back(value.toUtf8());
    for (const QByteArray &text : texts)
        parameters.push_back(text.constData());
    PGresult *result = resultOf(m_db, PQsendQueryParams(m_db, sql.constData(), int(parameters.size()), nullptr,
                                                        parameters.data(), nullptr, nullptr, 0)
                                          == 1);
    if (!result || PQresultStatus(result) != PGRES_TUPLES_OK) {
        recordFailure(result);
        PQclear(result);
        return false;
    }
    rows->clear();
    columns->clear();
    const int columnCount = PQnfields(result);
    for (int column = 0; column < columnCount; ++column)
        *columns << QString::fromUtf8(PQfname(result, column));
    for (int row = 0; row < PQntuples(result); ++row) {
        QStringList texts;
        for (int column = 0; column < columnCount; ++column)
            texts << (PQgetisnull(result, row, column)
                          ? QString()
                          : QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column)));
        rows->push_back(texts);
    }
    PQclear(result);
    m_sqlca.recordSuccess();
    return true;
}

bool PostgresHistoryStream::step()
{
    if (m_ended || !m_result)
        return false;
    if (++m_row < PQntuples(m_result)) {
        if (m_batchAsked && m_row % rowsBetweenReads == 0)
            PQconsumeInput(m_db);
        return true;
    }
    // The last batch came short: the cursor is done.
    if (!m_cursorOpen || PQntuples(m_result) == 0 || !fetchBatch() || ++m_row >= PQntuples(m_result)) {
        m_ended = true;
        return false;
    }
    return true;
}

bool PostgresHistoryStream::isSameProducer() const
{
    for (int column = 0; column < keyColumns; ++column) {
        const int size = PQgetlength(m_result, m_row, column);
        if (size != m_keyBytes[column].size()
            || std::memcmp(PQgetvalue(m_result, m_row, column), m_keyBytes[column].constData(), size_t(size)) != 0)
            return false;
    }
    return true;
}

std::optional<double> PostgresHistoryStream::number(int column, int places) const
{
    if (PQgetisnull(m_result, m_row, column))
        return std::nullopt;
    const char *text = PQgetvalue(m_result, m_row, column);
    const int size = PQgetlength(m_result, m_row, column);
    if (const auto plain = plainNumber(text, size, places))
        return plain;
    // The SQL layer hands PostgreSQL's numbers over as their exact text.
    return SqlValue::toDouble(QVariant(QString::fromUtf8(text, size)), places);
}

bool PostgresHistoryStream::next(ProducerKey &key, HistoryRows &rows, QStringList &notices)
{
    rows.clear();
    notices.clear();
    if (!m_onRow && !step())
        return false;
    m_onRow = false;
    for (int column = 0; column < keyColumns; ++column)
        m_keyBytes[column] = QByteArray(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    key.ssn_taxid = QString::fromUtf8(m_keyBytes[0]);
    key.state_code = QString::fromUtf8(m_keyBytes[1]);
    key.county_code = QString::fromUtf8(m_keyBytes[2]);

    const int *places = historyPlaces();
    std::optional<double> values[historyColumnCount];
    m_pending.clear();
    for (;;) {
        if (!PQgetisnull(m_result, m_row, historyKeyColumn)) {
            for (int i = 0; i < historyColumnCount; ++i)
                values[i] = number(firstValueColumn + i, places[i]);
            PendingRow pending{{values[0], values[1], values[2], values[3], values[4]}, {}};
            for (int i = 0; i < historyColumnCount; ++i) {
                if (!values[i] && !PQgetisnull(m_result, m_row, firstValueColumn + i))
                    pending.notices << notANumber(QString::fromUtf8(PQgetvalue(m_result, m_row, firstValueColumn)), i);
            }
            m_pending.push_back(std::move(pending));
        }
        if (!step())
            break;
        if (!isSameProducer()) {
            m_onRow = true;
            break;
        }
    }
    // The server sorts the producers only: their rows come in the order of
    // the history index, and ordering by year as well would cost it a sort
    // per producer. The year is a whole number and part of the key, so
    // ascending years are the worksheet's order (a null year last, as the
    // server would place it).
    std::stable_sort(m_pending.begin(), m_pending.end(), [](const PendingRow &a, const PendingRow &b) {
        return a.row.year && (!b.row.year || *a.row.year < *b.row.year);
    });
    for (PendingRow &pending : m_pending) {
        rows.append(pending.row);
        notices << pending.notices;
    }
    return m_error.isEmpty();
}
