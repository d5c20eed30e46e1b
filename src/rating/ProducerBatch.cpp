/*
 * Rates producers one by one from a single ordered stream of crop history and hands each result to
 * the caller's callback. A run opens the read savepoint, then the stream, then one set of lookups
 * shared by the whole run, so county answers remembered for one producer serve the later ones; the
 * rating chain alone is built anew each time. The key, rows and record are locals refilled on each
 * pass, so what the callback receives holds only while it runs. A database failure ends the run
 * with its reason in m_error.
 */
#include "rating/ProducerBatch.h"

#include "data/Connection.h"
#include "data/DatabaseErrorLine.h"
#include "data/Globals.h"
#include "rating/HistoryRows.h"
#include "rating/ProducerHistoryStream.h"
#include "rating/RateLookups.h"
#include "rating/RatingChain.h"
#include "rating/RatingRecord.h"
#include "rating/RatingRecordLayout.h"
#include "data/Savepoint.h"

#include <QSqlError>
#include <QSqlQuery>

ProducerBatch::ProducerBatch(Connection &sqlca) : m_sqlca(sqlca) {}

QString ProducerBatch::statusText(RatingDisplay::Outcome outcome)
{
    // "no_rows" is not among these: run() sets it itself when the recalculation reports that
    // nothing was calculated.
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
    // COUNT(*) gives one row even for an empty table, so 0 means no producers and -1 means the
    // statement failed; m_error is left as it was.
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
    QString error;
    const std::unique_ptr<ProducerHistoryStream> producers = ProducerHistoryStream::open(m_sqlca, only, &error);
    if (!producers) {
        m_error = QStringLiteral("cannot read the producers and their crop history. ") + error;
        return Outcome::DatabaseFailed;
    }
    Key key;
    HistoryRows rows;
    QStringList storedValueNotices;
    // The first producer is read before the loop so that a key not found can be told from an empty
    // table: with `only` set that is NoSuchProducer, while a run over everyone simply ends as
    // Done.
    bool more = producers->next(key, rows, storedValueNotices);
    // Looked at before `more`, because next() returns false both at the end and on a failure.
    if (!producers->error().isEmpty()) {
        m_error = QStringLiteral("cannot read the producers and their crop history. ") + producers->error();
        return Outcome::DatabaseFailed;
    }
    if (only && !more) {
        m_error = QStringLiteral("no producer with ") + describeProducerKey(*only, KeyWording::Columns);
        return Outcome::NoSuchProducer;
    }

    RateLookups lookups(m_sqlca);
    lookups.setRemembersAnswers(true);
    // A failed lookup ends the run, and the snapshot's savepoint takes back
    // what the failure spoiled.
    lookups.setRunRolledBackOnFailure(true);
    // The pointer belongs to the stream. `lookups` is declared after `producers`, so it is
    // destroyed first and does not outlive what it points to.
    lookups.setSnapshotQueries(producers->snapshotQueries());
    RatingRecord record;
    for (; more; more = producers->next(key, rows, storedValueNotices)) {
        // A fresh chain per producer, as a freshly opened worksheet.
        RatingChain chain(rows, lookups);
        chain.is_state_cd = key.state_code;
        chain.is_county_cd = key.county_code;
        chain.setNoticesShown(false);
        if (m_recording)
            chain.setRecord(&record);
        const bool calculated = chain.recalc();
        // The rates of a failed lookup would read as missing county rates.
        if (lookups.failures() > 0) {
            // The first failure ends the run, so the count is zero when each producer starts and
            // the text kept is this producer's.
            m_error = QStringLiteral("a county rate lookup failed. ")
                      + databaseErrorLine(lookups.firstFailureCode(), lookups.firstFailureText());
            return Outcome::DatabaseFailed;
        }
        // nameProducer() has already set m_error when it fails.
        if (m_recording && calculated && !nameProducer(key, record))
            return Outcome::DatabaseFailed;
        // The status starts as "no_rows" and is replaced below once there are figures; the
        // stored-value notices come first in the list, then the chain's, then the missing
        // figure's.
        Rating rating{key, calculated ? &chain : nullptr, {}, storedValueNotices, QStringLiteral("no_rows"),
                      m_recording && calculated ? &record : nullptr};
        for (RatingNotice notice : chain.notices())
            rating.notices << ratingNoticeCode(notice);
        if (calculated) {
            rating.decision = rating.record ? RatingDisplay::ue_display(chain, gl_max_db_year,
                                                                        RatingDisplay::Worksheet::Edit, &record)
                                            : RatingDisplay::outcomeOf(chain);
            rating.status = statusText(rating.decision.outcome);
            if (rating.decision.missingFigure)
                rating.notices << ratingNoticeCode(*rating.decision.missingFigure);
        }
        if (!each(rating))
            return Outcome::Stopped;
    }
    // Only the error tells a finished run from one cut short; ratings already passed to `each` are
    // not taken back.
    if (!producers->error().isEmpty()) {
        m_error = QStringLiteral("cannot read the producers and their crop history. ") + producers->error();
        return Outcome::DatabaseFailed;
    }
    return Outcome::Done;
}
