#include "ProducerBatch.h"

#include "Connection.h"
#include "DatabaseErrorLine.h"
#include "Definitions.h"
#include "Globals.h"
#include "HistoryRows.h"
#include "RateLookups.h"
#include "RatingChain.h"
#include "RatingRecord.h"
#include "RatingRecordLayout.h"
#include "Savepoint.h"
#include "SqlValue.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The producers in key order: all, or the one named.
const char producersSql[] = "SELECT ssn_taxid, state_code, county_code FROM producer_info %1"
                            " ORDER BY ssn_taxid, state_code, county_code";
// One producer's history rows in ascending year order, as a worksheet
// retrieves them.
const char historySql[] = "SELECT year, liability, indemnity, acres_plt, yield FROM farm_info"
                          " WHERE ssn_taxid = ? AND stat_code = ? AND county_code = ? ORDER BY year";
constexpr int historyColumnCount = 5;
const char *const historyColumns[historyColumnCount] = {"year", "liability", "indemnity", "acres_plt", "yield"};

// The producer keys, read while the history and the lookups are queried on the
// same connection. SQLite streams them from one statement. The PostgreSQL
// driver would lose a streamed result as soon as another statement runs, so
// there the keys are read through a cursor in batches that are fetched whole.
class ProducerKeys
{
public:
    explicit ProducerKeys(Connection &sqlca) : m_sqlca(sqlca), m_query(sqlca.database()) {}

    bool open(const std::optional<ProducerBatch::Key> &only)
    {
        const QString sql = QString::fromLatin1(producersSql)
                                .arg(only ? QStringLiteral("WHERE ssn_taxid = ? AND state_code = ? AND county_code = ?")
                                          : QString());
        if (m_sqlca.engine() == Connection::Engine::PostgreSQL && !only) {
            m_batched = true;
            QSqlQuery declare(m_sqlca.database());
            if (!declare.exec(QStringLiteral("DECLARE tuvary_rate_producers NO SCROLL CURSOR FOR ") + sql)) {
                m_error = databaseErrorLine(declare.lastError());
                return false;
            }
            return fetchBatch();
        }
        m_query.setForwardOnly(m_sqlca.engine() == Connection::Engine::SQLite);
        if (!m_query.prepare(sql)) {
            m_error = databaseErrorLine(m_query.lastError());
            return false;
        }
        if (only) {
            m_query.addBindValue(only->ssn_taxid);
            m_query.addBindValue(only->state_code);
            m_query.addBindValue(only->county_code);
        }
        if (!m_query.exec()) {
            m_error = databaseErrorLine(m_query.lastError());
            return false;
        }
        return true;
    }

    // The next producer; nullopt at the end or on an error (see error()).
    std::optional<ProducerBatch::Key> next()
    {
        if (!m_query.next()) {
            if (m_query.lastError().isValid()) {
                m_error = databaseErrorLine(m_query.lastError());
                return std::nullopt;
            }
            if (!m_batched || m_batchSize == 0 || !fetchBatch() || !m_query.next())
                return std::nullopt;
        }
        return ProducerBatch::Key{m_query.value(0).toString(), m_query.value(1).toString(), m_query.value(2).toString()};
    }

    QString error() const { return m_error; }

private:
    bool fetchBatch()
    {
        if (!m_query.exec(QStringLiteral("FETCH FORWARD 2000 FROM tuvary_rate_producers"))) {
            m_error = databaseErrorLine(m_query.lastError());
            return false;
        }
        m_batchSize = m_query.size();
        return true;
    }

    Connection &m_sqlca;
    QSqlQuery m_query;
    bool m_batched = false;
    int m_batchSize = 0;
    QString m_error;
};

// One prepared statement that reads each producer's history rows in turn.
// Values are read as the worksheet's history grid reads them: to the
// column's places, and a stored value that is not a number as empty.
class HistoryQuery
{
public:
    explicit HistoryQuery(Connection &sqlca) : m_query(sqlca.database())
    {
        m_query.setForwardOnly(sqlca.engine() == Connection::Engine::SQLite);
        // PostgreSQL's numbers arrive as their exact text; SQLite's stay doubles.
        if (sqlca.engine() == Connection::Engine::PostgreSQL)
            m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        m_prepared = m_query.prepare(QString::fromLatin1(historySql));
        const auto definition = Definitions::d_farm_info();
        for (int i = 0; i < historyColumnCount; ++i) {
            const DataViewColumn *column = definition->column(QString::fromLatin1(historyColumns[i]));
            m_places[i] = column ? column->places : 0;
        }
    }

    // Replaces `rows` by the producer's rows and `notices` by one entry for
    // each stored value that is not a number
    // ("not_a_number:farm_info:YEAR:COLUMN"); false (see error()) when the
    // statement failed.
    bool read(const ProducerBatch::Key &key, HistoryRows &rows, QStringList &notices)
    {
        rows.clear();
        notices.clear();
        if (!m_prepared)
            return false;
        m_query.bindValue(0, key.ssn_taxid);
        m_query.bindValue(1, key.state_code);
        m_query.bindValue(2, key.county_code);
        if (!m_query.exec())
            return false;
        std::optional<double> values[historyColumnCount];
        while (m_query.next()) {
            for (int i = 0; i < historyColumnCount; ++i) {
                const QVariant stored = m_query.value(i);
                values[i] = SqlValue::toDouble(stored, m_places[i]);
                if (!stored.isNull() && !values[i])
                    notices << QStringLiteral("not_a_number:farm_info:%1:%2")
                                   .arg(m_query.value(0).toString(), QLatin1String(historyColumns[i]));
            }
            rows.append({values[0], values[1], values[2], values[3], values[4]});
        }
        return !m_query.lastError().isValid();
    }

    QString error() const { return databaseErrorLine(m_query.lastError()); }

private:
    QSqlQuery m_query;
    bool m_prepared = false;
    int m_places[historyColumnCount] = {};
};

} // namespace

ProducerBatch::ProducerBatch(Connection &sqlca) : m_sqlca(sqlca) {}

QString ProducerBatch::statusText(RatingDisplay::Outcome outcome)
{
    switch (outcome) {
    case RatingDisplay::Outcome::MissingRates:
        return QStringLiteral("missing_rates");
    case RatingDisplay::Outcome::FewPlantedYears:
        return QStringLiteral("few_planted");
    case RatingDisplay::Outcome::FewNonlossYears:
        return QStringLiteral("few_nonloss");
    case RatingDisplay::Outcome::Rated:
        return QStringLiteral("rated");
    }
    return {};
}

bool ProducerBatch::nameProducer(const Key &key, RatingRecord &record)
{
    QSqlQuery query(m_sqlca.database());
    query.prepare(QStringLiteral("SELECT first_name, last_name, company_name FROM producer_info"
                                 " WHERE ssn_taxid = ? AND state_code = ? AND county_code = ?"));
    query.addBindValue(key.ssn_taxid);
    query.addBindValue(key.state_code);
    query.addBindValue(key.county_code);
    if (!query.exec()) {
        m_error = QStringLiteral("cannot read the producer's name. ") + databaseErrorLine(query.lastError());
        return false;
    }
    record.ssn_taxid = key.ssn_taxid;
    if (query.next())
        record.producerName = RatingRecordLayout::producerName(query.value(0).toString(), query.value(1).toString(),
                                                               query.value(2).toString());
    return true;
}

long ProducerBatch::producerCount()
{
    QSqlQuery query(m_sqlca.database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM producer_info")) || !query.next())
        return -1;
    return long(query.value(0).toLongLong());
}

ProducerBatch::Outcome ProducerBatch::run(const std::optional<Key> &only, const std::function<bool(const Rating &)> &each)
{
    m_error.clear();
    // One read for the whole run: every producer is rated against the same
    // snapshot of the tables, without a lock taken and let go per statement.
    Savepoint snapshot(m_sqlca, Savepoint::Access::Read);
    if (!snapshot.isOpen()) {
        m_error = QStringLiteral("cannot read the database. ")
                  + databaseErrorLine(m_sqlca.dbErrorCode(), m_sqlca.dbErrorText());
        return Outcome::DatabaseFailed;
    }
    ProducerKeys producers(m_sqlca);
    if (!producers.open(only)) {
        m_error = QStringLiteral("cannot read the producers. ") + producers.error();
        return Outcome::DatabaseFailed;
    }
    std::optional<Key> key = producers.next();
    if (!key && !producers.error().isEmpty()) {
        m_error = QStringLiteral("cannot read the producers. ") + producers.error();
        return Outcome::DatabaseFailed;
    }
    if (only && !key) {
        m_error = QStringLiteral("no producer with ssn_taxid \"%1\", state code \"%2\" and county code \"%3\"")
                      .arg(only->ssn_taxid, only->state_code, only->county_code);
        return Outcome::NoSuchProducer;
    }

    HistoryQuery history(m_sqlca);
    RateLookups lookups(m_sqlca);
    lookups.setRemembersAnswers(true);
    HistoryRows rows;
    QStringList storedValueNotices;
    RatingRecord record;
    for (; key; key = producers.next()) {
        if (!history.read(*key, rows, storedValueNotices)) {
            m_error = QStringLiteral("cannot read the crop history. ") + history.error();
            return Outcome::DatabaseFailed;
        }
        // A fresh chain per producer, as a freshly opened worksheet.
        RatingChain chain(rows, lookups);
        chain.is_state_cd = key->state_code;
        chain.is_county_cd = key->county_code;
        chain.setNoticesShown(false);
        if (m_recording)
            chain.setRecord(&record);
        const bool calculated = chain.recalc();
        // The rates of a failed lookup would read as missing county rates.
        if (lookups.failures() > 0) {
            m_error = QStringLiteral("a county rate lookup failed. ")
                      + databaseErrorLine(lookups.firstFailureCode(), lookups.firstFailureText());
            return Outcome::DatabaseFailed;
        }
        if (m_recording && calculated && !nameProducer(*key, record))
            return Outcome::DatabaseFailed;
        Rating rating{*key, calculated ? &chain : nullptr, {}, storedValueNotices, QStringLiteral("no_rows"),
                      m_recording && calculated ? &record : nullptr};
        for (RatingNotice notice : chain.notices())
            rating.notices << ratingNoticeCode(notice);
        if (calculated) {
            rating.decision = RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit,
                                                        rating.record ? &record : nullptr);
            rating.status = statusText(rating.decision.outcome);
            if (rating.decision.missingFigure)
                rating.notices << ratingNoticeCode(*rating.decision.missingFigure);
        }
        if (!each(rating))
            return Outcome::Stopped;
    }
    if (!producers.error().isEmpty()) {
        m_error = QStringLiteral("cannot read the producers. ") + producers.error();
        return Outcome::DatabaseFailed;
    }
    return Outcome::Done;
}
