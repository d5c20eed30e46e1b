#pragma once

#include "core/Decimal.h"
#include "rating/RateMatch.h"
#include "rating/RateRanges.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Connection;
class QSqlQuery;
class Savepoint;
class SnapshotQueries;

// The single-row lookups of the rating calculation in the county tables,
// prepared once on the connection and reused. Each answers the selected value
// of the first matching row in the table's key order (rows without a key are
// ordered by all their code columns, then by low_aph or the value), or nullopt
// when nothing matched or the statement failed. A fetched null is a null
// Decimal. Values come back with the columns' three decimal places.
class RateLookups
{
public:
    explicit RateLookups(Connection &sqlca);
    ~RateLookups();
    RateLookups(const RateLookups &) = delete;
    RateLookups &operator=(const RateLookups &) = delete;

    Connection &connection() const { return m_sqlca; }

    // Remembers each answer by its statement and key values and gives it again
    // without asking the database. Only for a read-only run over county tables
    // that do not change meanwhile, such as rating many producers at once; on
    // SQLite such a run also steps SQLite's own statements, and on PostgreSQL
    // it reads each county's APH and tonnage ranges in one statement.
    void setRemembersAnswers(bool remembers) { m_remembersAnswers = remembers; }

    // For a run that reads in a snapshot of its own: its lookups read the
    // county tables in that snapshot too (null: on the connection).
    void setSnapshotQueries(SnapshotQueries *queries) { m_snapshot = queries; }

    // For a caller that ends its run at the first failed lookup and rolls the
    // whole run back itself: Guards then take no savepoint at all.
    void setRunRolledBackOnFailure(bool rolledBack) { m_runRolledBackOnFailure = rolledBack; }

    // How many lookup statements have failed so far. A worksheet treats a failed
    // lookup like one that found nothing; a batch run must not.
    long failures() const { return m_failures; }
    // The database's code and text of the first failure.
    QString firstFailureCode() const { return m_firstFailureCode; }
    QString firstFailureText() const { return m_firstFailureText; }

    // With a `match`, a lookup also tells the row it matched (and asks the
    // database even where it remembers answers).

    // current_nisilage_rate.rate: types 026/028, practice 003, span R05, one year.
    std::optional<Decimal> silageRateR05(const QString &state, const QString &county,
                                         std::optional<std::int16_t> year, RateMatch *match = nullptr);
    // tuvary_92.rate_coverage_65: types 026/028, practice 003, span R05.
    std::optional<Decimal> baseSilageRateR05(const QString &state, const QString &county,
                                             RateMatch *match = nullptr);
    // t_yield.t_yield of the county.
    std::optional<Decimal> countyTYield(const QString &state, const QString &county, RateMatch *match = nullptr);
    // tuvary_92.rate_coverage_65: types 016/029, practice 003, low_aph <= aph <= high_aph.
    std::optional<Decimal> baseGrainRate(const QString &state, const QString &county,
                                         std::optional<std::int16_t> aph, RateMatch *match = nullptr);
    // current_nisilage_rate.rate of one year with low_aph <= tons <= high_aph, any type,
    // practice and span.
    std::optional<Decimal> silageRateForTons(const QString &state, const QString &county,
                                             std::optional<std::int16_t> year, const Decimal &tons,
                                             RateMatch *match = nullptr);

    // Keeps the connection's open transaction usable while lookups run. On
    // PostgreSQL a failed statement aborts the whole transaction, and with it the
    // operator's unsaved work; inside a Guard a failed lookup is rolled back to a
    // savepoint instead. The savepoint is taken before the first statement the
    // Guard's lookups send to the server, so lookups answered from memory cost
    // no round trip. Elsewhere the Guard does nothing.
    class Guard
    {
    public:
        explicit Guard(RateLookups &lookups);
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        RateLookups &m_lookups;
    };

private:
    struct Statement;

    // A lookup's statement and key values, for remembered answers: the
    // county by its number among the counties met, silage tons by their
    // encoding, which tells apart what their texts tell apart.
    struct AnswerKey
    {
        Statement *statement = nullptr;
        int county = 0;
        qint64 number = 0; // year or APH
        std::uint64_t tons[2] = {0, 0};

        bool operator==(const AnswerKey &other) const = default;
        // Each field goes through the full mix in turn: qHashMulti's combining
        // step leaves the low bits of these small numbers clustered, and the
        // table then probes long runs.
        friend size_t qHash(const AnswerKey &key, size_t seed = 0)
        {
            size_t hash = qHash(key.statement, seed);
            hash = qHash((quint64(quint32(key.county)) << 32) ^ quint64(key.number), hash);
            hash = qHash(key.tons[0], hash);
            return qHash(key.tons[1], hash);
        }
    };

    // The number of a state's county among those met; the lookups of one
    // recalculation ask for the same county, which is compared, not hashed.
    int countyNumber(const QString &state, const QString &county);
    const std::optional<Decimal> *remembered(const AnswerKey &key);
    void remember(const AnswerKey &key, const std::optional<Decimal> &value);
    // The lookups that depend on the county alone, or on it and a rate year:
    // four of a recalculation's seven, kept in slots by county number, which
    // answer without hashing.
    bool keptByCounty(const Statement *statement) const;
    // The slot of such an answer; with `made` false, nullptr when it has none yet.
    std::optional<std::optional<Decimal>> *countySlot(const AnswerKey &key, bool made);
    // A lookup of a run that remembers answers on PostgreSQL, not recorded. It
    // reads in the run's snapshot where the run has one, and matches the range
    // lookups here, whose NUMERIC columns compare as exact decimals do: one
    // round trip a county (and year) instead of one an APH or tonnage. SQLite
    // compares by each stored value's own type, and its answers cost no round
    // trip.
    bool isPostgresRun(const RateMatch *match) const;
    // The rows of such a lookup's statement, each column as exact text, and
    // the columns' names; false (the failure counted) when it failed.
    bool runRows(Statement &statement, std::initializer_list<QVariant> values, std::vector<QStringList> *rows,
                 QStringList *columns = nullptr);
    const RateRanges *countyRanges(const AnswerKey &key, std::initializer_list<QVariant> values);
    std::optional<Decimal> answerFromRanges(const AnswerKey &key, const AnswerKey &rangesKey,
                                            std::initializer_list<QVariant> rangesValues, const Decimal &x);
    void shieldNextStatement();
    QSqlQuery *prepared(Statement &statement);
    std::optional<Decimal> fetch(QSqlQuery &query);
    std::optional<Decimal> fetchNative(Statement &statement, std::initializer_list<QVariant> values);
    std::optional<Decimal> answer(const AnswerKey &key, std::initializer_list<QVariant> values,
                                  Statement &rowStatement, RateMatch *match);
    std::optional<Decimal> matchedRow(Statement &statement, std::initializer_list<QVariant> values, RateMatch &match);
    // The row found, its columns named and as text (the value's first).
    static void takeMatchedRow(RateMatch &match, const Decimal &value, const QStringList &columns,
                               const QStringList &texts);
    static std::optional<Decimal> notAsked(RateMatch *match);
    void recoverFromFailure();

    Connection &m_sqlca;
    std::unique_ptr<Statement> m_silageRateR05;
    std::unique_ptr<Statement> m_baseSilageRateR05;
    std::unique_ptr<Statement> m_countyTYield;
    std::unique_ptr<Statement> m_baseGrainRate;
    std::unique_ptr<Statement> m_silageRateForTons;
    // The same lookups selecting the matched row too, for recorded recalculations.
    std::unique_ptr<Statement> m_silageRateR05Row;
    std::unique_ptr<Statement> m_baseSilageRateR05Row;
    std::unique_ptr<Statement> m_countyTYieldRow;
    std::unique_ptr<Statement> m_baseGrainRateRow;
    std::unique_ptr<Statement> m_silageRateForTonsRow;
    // A county's (and year's) ranges of the two range lookups, in their order.
    std::unique_ptr<Statement> m_baseGrainRanges;
    std::unique_ptr<Statement> m_silageTonsRanges;
    bool m_guarded = false; // a Guard lives on PostgreSQL
    std::unique_ptr<Savepoint> m_savepoint; // from a guarded lookup's first statement to the Guard's end
    bool m_remembersAnswers = false;
    SnapshotQueries *m_snapshot = nullptr;
    bool m_runRolledBackOnFailure = false;
    long m_failures = 0;
    QString m_firstFailureCode;
    QString m_firstFailureText;
    QHash<AnswerKey, std::optional<Decimal>> m_answers;
    struct CountyAnswers
    {
        std::optional<std::optional<Decimal>> baseSilageRateR05;
        std::optional<std::optional<Decimal>> countyTYield;
        // A run asks for few rate years, the newest and the oldest.
        std::vector<std::pair<qint64, std::optional<std::optional<Decimal>>>> silageRateR05;
    };
    std::vector<CountyAnswers> m_countyAnswers; // by county number
    QHash<AnswerKey, RateRanges> m_ranges;
    QHash<std::pair<QString, QString>, int> m_counties;
    QString m_lastState;
    QString m_lastCounty;
    int m_lastCountyNumber = -1;
};
