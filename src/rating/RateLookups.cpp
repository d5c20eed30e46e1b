#include "RateLookups.h"

#include "Connection.h"
#include "Savepoint.h"
#include "SqlValue.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// When several rows match, the first in these orders is taken, the same on
// both databases. current_nisilage_rate is ordered by its key, whose columns
// hold no nulls (a PostgreSQL key cannot), so its index gives the order without
// sorting. tuvary_92 and t_yield have no key: all their code columns, then
// low_aph or the value, nulls last (the engines' default placements differ).
#define RATE_KEY_ORDER " ORDER BY state_code, county_code, year, type_code, practice_code, coverage, r_span LIMIT 1"
#define BASE_RATE_ORDER                                                                                             \
    " ORDER BY state_code NULLS LAST, county_code NULLS LAST, type_code NULLS LAST, practice_code NULLS LAST,"     \
    " r_span NULLS LAST, low_aph NULLS LAST LIMIT 1"

const char silageRateR05Sql[] =
    "SELECT rate FROM current_nisilage_rate WHERE state_code = ? AND county_code = ? AND year = ?"
    " AND (type_code = '026' OR type_code = '028') AND practice_code = '003' AND r_span = 'R05'" RATE_KEY_ORDER;
const char baseSilageRateR05Sql[] =
    "SELECT rate_coverage_65 FROM tuvary_92 WHERE state_code = ? AND county_code = ?"
    " AND (type_code = '026' OR type_code = '028') AND practice_code = '003' AND r_span = 'R05'" BASE_RATE_ORDER;
const char countyTYieldSql[] =
    "SELECT t_yield FROM t_yield WHERE state_code = ? AND county_code = ?"
    " ORDER BY state_code NULLS LAST, county_code NULLS LAST, t_yield NULLS LAST LIMIT 1";
const char baseGrainRateSql[] =
    "SELECT rate_coverage_65 FROM tuvary_92 WHERE state_code = ? AND county_code = ?"
    " AND (type_code = '016' OR type_code = '029') AND practice_code = '003'"
    " AND (low_aph <= ? AND high_aph >= ?)" BASE_RATE_ORDER;
const char silageRateForTonsSql[] =
    "SELECT rate FROM current_nisilage_rate WHERE state_code = ? AND county_code = ? AND year = ?"
    " AND (low_aph <= ? AND high_aph >= ?)" RATE_KEY_ORDER;

#undef RATE_KEY_ORDER
#undef BASE_RATE_ORDER

// The rate columns of all three tables carry three decimal places.
constexpr int ratePlaces = 3;

} // namespace

struct RateLookups::Statement
{
    explicit Statement(const char *text) : sql(QString::fromLatin1(text)) {}

    QString sql;
    std::unique_ptr<QSqlQuery> query; // prepared on first use
};

RateLookups::RateLookups(Connection &sqlca)
    : m_sqlca(sqlca),
      m_silageRateR05(std::make_unique<Statement>(silageRateR05Sql)),
      m_baseSilageRateR05(std::make_unique<Statement>(baseSilageRateR05Sql)),
      m_countyTYield(std::make_unique<Statement>(countyTYieldSql)),
      m_baseGrainRate(std::make_unique<Statement>(baseGrainRateSql)),
      m_silageRateForTons(std::make_unique<Statement>(silageRateForTonsSql))
{
}

RateLookups::~RateLookups() = default;

QSqlQuery *RateLookups::prepared(Statement &statement)
{
    if (!statement.query) {
        auto query = std::make_unique<QSqlQuery>(m_sqlca.database());
        // The PostgreSQL driver streams forward-only results and loses them when
        // another statement runs; a lookup's one row is fetched whole there.
        query->setForwardOnly(m_sqlca.engine() == Connection::Engine::SQLite);
        query->setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!query->prepare(statement.sql)) {
            // A missing table: tried again at the next lookup.
            m_sqlca.recordError(query->lastError());
            recoverFromFailure();
            return nullptr;
        }
        statement.query = std::move(query);
    }
    return statement.query.get();
}

std::optional<Decimal> RateLookups::fetch(QSqlQuery &query)
{
    if (!query.exec()) {
        m_sqlca.recordError(query.lastError());
        recoverFromFailure();
        return std::nullopt;
    }
    m_sqlca.recordSuccess();
    std::optional<Decimal> value;
    if (query.next())
        value = SqlValue::toDecimal(query.value(0), ratePlaces);
    query.finish();
    return value;
}

void RateLookups::recoverFromFailure()
{
    if (m_failures++ == 0) {
        m_firstFailureCode = m_sqlca.dbErrorCode();
        m_firstFailureText = m_sqlca.dbErrorText();
    }
    if (!m_savepoint)
        return;
    m_savepoint->rollback();
    m_savepoint = std::make_unique<Savepoint>(m_sqlca, Savepoint::Access::Read);
}

std::optional<Decimal> RateLookups::answer(const AnswerKey &key, std::initializer_list<QVariant> values)
{
    if (m_remembersAnswers) {
        const auto remembered = m_answers.constFind(key);
        if (remembered != m_answers.constEnd())
            return *remembered;
    }
    QSqlQuery *query = prepared(*key.statement);
    if (!query)
        return std::nullopt;
    int position = 0;
    for (const QVariant &value : values)
        query->bindValue(position++, value);
    const std::optional<Decimal> value = fetch(*query);
    // A failed statement is asked again next time.
    if (m_remembersAnswers && m_sqlca.resultCode() == 0)
        m_answers.insert(key, value);
    return value;
}

// A null key value can match no row (a comparison with null is never true), so
// such lookups need no round trip.

std::optional<Decimal> RateLookups::silageRateR05(const QString &state, const QString &county,
                                                  std::optional<std::int16_t> year)
{
    if (state.isNull() || county.isNull() || !year)
        return std::nullopt;
    return answer({m_silageRateR05.get(), state, county, *year, {}}, {state, county, int(*year)});
}

std::optional<Decimal> RateLookups::baseSilageRateR05(const QString &state, const QString &county)
{
    if (state.isNull() || county.isNull())
        return std::nullopt;
    return answer({m_baseSilageRateR05.get(), state, county, 0, {}}, {state, county});
}

std::optional<Decimal> RateLookups::countyTYield(const QString &state, const QString &county)
{
    if (state.isNull() || county.isNull())
        return std::nullopt;
    return answer({m_countyTYield.get(), state, county, 0, {}}, {state, county});
}

std::optional<Decimal> RateLookups::baseGrainRate(const QString &state, const QString &county,
                                                  std::optional<std::int16_t> aph)
{
    if (state.isNull() || county.isNull() || !aph)
        return std::nullopt;
    return answer({m_baseGrainRate.get(), state, county, *aph, {}}, {state, county, int(*aph), int(*aph)});
}

std::optional<Decimal> RateLookups::silageRateForTons(const QString &state, const QString &county,
                                                      std::optional<std::int16_t> year, const Decimal &tons)
{
    if (state.isNull() || county.isNull() || !year || tons.isNull())
        return std::nullopt;
    const QString tonsText = tons.toString();
    return answer({m_silageRateForTons.get(), state, county, *year, tonsText},
                  {state, county, int(*year), tonsText, tonsText});
}

RateLookups::Guard::Guard(RateLookups &lookups) : m_lookups(lookups)
{
    if (m_lookups.m_sqlca.engine() == Connection::Engine::PostgreSQL)
        m_lookups.m_savepoint = std::make_unique<Savepoint>(m_lookups.m_sqlca, Savepoint::Access::Read);
}

RateLookups::Guard::~Guard()
{
    if (m_lookups.m_savepoint) {
        m_lookups.m_savepoint->release();
        m_lookups.m_savepoint.reset();
    }
}
