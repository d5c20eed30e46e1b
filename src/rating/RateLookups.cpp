/*
 * Finds county rates and yields by state and county, some also by year, APH or tons. A public
 * lookup with a null key value returns at once; the others build an answer key, and answer() or
 * answerFromRanges() picks the way. A recorded lookup always runs the statement that names the
 * matched row. A remembering run looks in its memory first, then asks SQLite natively, or
 * PostgreSQL through the run's snapshot or the connection. An empty result means no row or a
 * failure alike, so failures are counted in recoverFromFailure() and the caller has to look at
 * that count.
 */
#include "rating/RateLookups.h"

#include "data/Connection.h"
#include "data/DatabaseErrorLine.h"
#include "data/Savepoint.h"
#include "data/SqlValue.h"
#include "rating/SnapshotQueries.h"
#include "rating/SqliteLookup.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// When several rows match, the first in these orders is taken, the same on
// both databases. current_nisilage_rate is ordered by its key, whose columns
// hold no nulls (a PostgreSQL key cannot), so its index gives the order without
// sorting. tuvary_92 and t_yield have no key: all their columns, codes first,
// nulls last (the engines' default placements differ), so that only rows alike
// in every column tie, and a county's ranges read at once come in the order
// the single-row lookup chooses by.
#define RATE_KEY_ORDER " ORDER BY state_code, county_code, year, type_code, practice_code, coverage, r_span"
#define BASE_RATE_ORDER                                                                                             \
    " ORDER BY state_code NULLS LAST, county_code NULLS LAST, type_code NULLS LAST, practice_code NULLS LAST,"     \
    " r_span NULLS LAST, low_aph NULLS LAST, high_aph NULLS LAST, rate_coverage_65 NULLS LAST"
// Goes after an ORDER BY, which decides the row kept. The two statements that read a county's
// ranges leave it out, as they need every row.
#define FIRST_ROW " LIMIT 1"

// Each lookup's conditions, shared by the statement that selects the value
// alone and by the one a recorded recalculation runs, which also selects the
// columns naming the matched row and its APH range.
#define SILAGE_YEAR_ROWS " FROM current_nisilage_rate WHERE state_code = ? AND county_code = ? AND year = ?"
// The parentheses matter, since AND binds tighter than OR: without them a '028' row of any county
// would match. When a county has both types, '026' sorts first and is the one taken.
#define SILAGE_R05_FROM                                                                                             \
    SILAGE_YEAR_ROWS " AND (type_code = '026' OR type_code = '028') AND practice_code = '003' AND r_span = 'R05'"  \
        RATE_KEY_ORDER FIRST_ROW
#define BASE_SILAGE_R05_FROM                                                                                        \
    " FROM tuvary_92 WHERE state_code = ? AND county_code = ?"                                                    \
    " AND (type_code = '026' OR type_code = '028') AND practice_code = '003' AND r_span = 'R05'" BASE_RATE_ORDER  \
        FIRST_ROW
// State and county are fixed by the conditions, so the order comes down to t_yield: the smallest
// is taken, and a null only when the county has nothing else.
#define COUNTY_T_YIELD_FROM                                                                                         \
    " FROM t_yield WHERE state_code = ? AND county_code = ?"                                                      \
    " ORDER BY state_code NULLS LAST, county_code NULLS LAST, t_yield NULLS LAST" FIRST_ROW
// Stops short of the APH test so that the single-row lookup and the statement reading the county's
// ranges work on the same rows.
#define BASE_GRAIN_ROWS                                                                                             \
    " FROM tuvary_92 WHERE state_code = ? AND county_code = ?"                                                    \
    " AND (type_code = '016' OR type_code = '029') AND practice_code = '003'"
// The APH is bound twice, once against each end, and both ends count as inside. An APH of 120 lies
// in a range 100 to 120 and in one 120 to 140 alike; the order then settles which is taken.
#define BASE_GRAIN_RATE_FROM BASE_GRAIN_ROWS " AND (low_aph <= ? AND high_aph >= ?)" BASE_RATE_ORDER FIRST_ROW
#define SILAGE_RATE_FOR_TONS_FROM SILAGE_YEAR_ROWS " AND (low_aph <= ? AND high_aph >= ?)" RATE_KEY_ORDER FIRST_ROW
// A range with a null end holds nothing.
#define WHOLE_RANGES " AND low_aph IS NOT NULL AND high_aph IS NOT NULL"
// The leading comma lets these follow the value, which stays column 0. takeMatchedRow() skips that
// column and knows low_aph and high_aph by their names, so a renamed column would end up among the
// key columns.
#define RATE_ROW_COLUMNS                                                                                            \
    ", state_code, county_code, year, type_code, practice_code, coverage, r_span, low_aph, high_aph"
#define BASE_RATE_ROW_COLUMNS ", state_code, county_code, type_code, practice_code, r_span, low_aph, high_aph"
#define T_YIELD_ROW_COLUMNS ", state_code, county_code"

const char silageRateR05Sql[] = "SELECT rate" SILAGE_R05_FROM;
const char baseSilageRateR05Sql[] = "SELECT rate_coverage_65" BASE_SILAGE_R05_FROM;
const char countyTYieldSql[] = "SELECT t_yield" COUNTY_T_YIELD_FROM;
const char baseGrainRateSql[] = "SELECT rate_coverage_65" BASE_GRAIN_RATE_FROM;
const char silageRateForTonsSql[] = "SELECT rate" SILAGE_RATE_FOR_TONS_FROM;

// Each takes the same parameters in the same order as its counterpart above, because answer()
// passes one list of values to whichever of the two it runs.
const char silageRateR05RowSql[] = "SELECT rate" RATE_ROW_COLUMNS SILAGE_R05_FROM;
const char baseSilageRateR05RowSql[] = "SELECT rate_coverage_65" BASE_RATE_ROW_COLUMNS BASE_SILAGE_R05_FROM;
const char countyTYieldRowSql[] = "SELECT t_yield" T_YIELD_ROW_COLUMNS COUNTY_T_YIELD_FROM;
const char baseGrainRateRowSql[] = "SELECT rate_coverage_65" BASE_RATE_ROW_COLUMNS BASE_GRAIN_RATE_FROM;
const char silageRateForTonsRowSql[] = "SELECT rate" RATE_ROW_COLUMNS SILAGE_RATE_FOR_TONS_FROM;

// countyRanges() reads these columns by position: low end, high end, value. The APH or tons are
// not parameters here; they are matched on the client.
const char baseGrainRangesSql[] = "SELECT low_aph, high_aph, rate_coverage_65" BASE_GRAIN_ROWS WHOLE_RANGES BASE_RATE_ORDER;
const char silageTonsRangesSql[] = "SELECT low_aph, high_aph, rate" SILAGE_YEAR_ROWS WHOLE_RANGES RATE_KEY_ORDER;

#undef SILAGE_YEAR_ROWS
#undef SILAGE_R05_FROM
#undef BASE_SILAGE_R05_FROM
#undef COUNTY_T_YIELD_FROM
#undef BASE_GRAIN_ROWS
#undef BASE_GRAIN_RATE_FROM
#undef SILAGE_RATE_FOR_TONS_FROM
#undef RATE_ROW_COLUMNS
#undef BASE_RATE_ROW_COLUMNS
#undef T_YIELD_ROW_COLUMNS
#undef RATE_KEY_ORDER
#undef BASE_RATE_ORDER
#undef FIRST_ROW
#undef WHOLE_RANGES

// The rate columns of all three tables carry three decimal places, and so do
// low_aph and high_aph; coverage carries two.
constexpr int ratePlaces = 3;
constexpr int coveragePlaces = 2;

// A column of a matched row as text: numbers to their places, codes as stored.
QString rowColumnText(const QString &column, const QVariant &value)
{
    // A null stays a null string, so it is not formatted as a number.
    if (value.isNull())
        return QString();
    if (column == QLatin1String("coverage"))
        return SqlValue::toDecimal(value, coveragePlaces).toString();
    if (column == QLatin1String("low_aph") || column == QLatin1String("high_aph"))
        return SqlValue::toDecimal(value, ratePlaces).toString();
    return value.toString();
}

// A value as the server hands it over, as exact text; null for a null.
Decimal decimalOf(const QString &text)
{
    return text.isNull() ? Decimal() : SqlValue::toDecimal(QVariant(text), ratePlaces);
}

// A range's end, of the same text.
RateRanges::Bound boundOf(const QString &text)
{
    // PostgreSQL's numeric type can hold NaN, which the condition on null ends lets through. The
    // flag keeps such an end apart from a null one.
    if (text == QLatin1String("NaN"))
        return {Decimal(), true};
    return {decimalOf(text), false};
}

// The statement with its parameters numbered, as libpq takes them.
QByteArray numberedParameters(const QString &sql)
{
    // "a = ? AND b = ?" becomes "a = $1 AND b = $2". Every question mark counts, even inside a
    // quoted literal, and each character is cut to one byte, so the statements have to be plain
    // ASCII with question marks for parameters only.
    QByteArray numbered;
    int parameter = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?'))
            numbered += '$' + QByteArray::number(++parameter);
        else
            numbered += char(c.unicode());
    }
    return numbered;
}

} // namespace

// One statement's text with the forms it has been prepared in, each made when first needed. Its
// address also identifies the lookup in an answer key, so a Statement has to stay the same object
// as long as answers are remembered.
struct RateLookups::Statement
{
    explicit Statement(const char *text) : sql(QString::fromLatin1(text)) {}

    QString sql;
    QByteArray numberedSql; // for the run's snapshot, made on first use
    std::unique_ptr<QSqlQuery> query; // prepared on first use
    int generation = 0;               // of the connection it was prepared on
    std::unique_ptr<SqliteLookup> native; // on SQLite, for the lookups that select the value alone
};

// Only the texts are set here and nothing is sent, so a missing table is noticed by the first
// lookup that needs it, not by constructing the object.
RateLookups::RateLookups(Connection &sqlca)
    : m_sqlca(sqlca),
      m_silageRateR05(std::make_unique<Statement>(silageRateR05Sql)),
      m_baseSilageRateR05(std::make_unique<Statement>(baseSilageRateR05Sql)),
      m_countyTYield(std::make_unique<Statement>(countyTYieldSql)),
      m_baseGrainRate(std::make_unique<Statement>(baseGrainRateSql)),
      m_silageRateForTons(std::make_unique<Statement>(silageRateForTonsSql)),
      m_silageRateR05Row(std::make_unique<Statement>(silageRateR05RowSql)),
      m_baseSilageRateR05Row(std::make_unique<Statement>(baseSilageRateR05RowSql)),
      m_countyTYieldRow(std::make_unique<Statement>(countyTYieldRowSql)),
      m_baseGrainRateRow(std::make_unique<Statement>(baseGrainRateRowSql)),
      m_silageRateForTonsRow(std::make_unique<Statement>(silageRateForTonsRowSql)),
      m_baseGrainRanges(std::make_unique<Statement>(baseGrainRangesSql)),
      m_silageTonsRanges(std::make_unique<Statement>(silageTonsRangesSql))
{
}

// Defined here, where Statement is a complete type, as the unique_ptr members need in order to
// delete it.
RateLookups::~RateLookups() = default;

// Opens one savepoint while a Guard is alive; later statements share it until one fails or the
// guard ends. PostgreSQL refuses further statements in a transaction after an error until it is
// rolled back, if only to a savepoint. Opening it this late means a guard under which no statement
// runs costs nothing.
void RateLookups::shieldNextStatement()
{
    if (m_guarded && !m_savepoint)
        m_savepoint = std::make_unique<Savepoint>(m_sqlca, Savepoint::Access::Read);
}

// Returns the query ready for binding, or null once the failure has been counted and rolled back,
// so callers must not call recoverFromFailure() again for a null. The savepoint comes first
// because preparing can itself fail on the server.
QSqlQuery *RateLookups::prepared(Statement &statement)
{
    shieldNextStatement();
    // A connection lost and not made again runs nothing; the reason recorded
    // stays the one that says so.
    if (m_sqlca.isLost()) {
        recoverFromFailure();
        return nullptr;
    }
    // A connection made again has none of the statements prepared before.
    if (statement.query && statement.generation != m_sqlca.generation())
        statement.query.reset();
    if (!statement.query) {
        // Held in a local until it is prepared, so a failure leaves statement.query empty and not
        // half made.
        auto query = std::make_unique<QSqlQuery>(m_sqlca.database());
        // The PostgreSQL driver streams forward-only results and loses them when
        // another statement runs; a lookup's one row is fetched whole there.
        query->setForwardOnly(m_sqlca.engine() == Connection::Engine::SQLite);
        // Asks for numbers as text where the driver can give them so, which keeps decimals from
        // being rounded through a double before toDecimal() reads them.
        query->setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!query->prepare(statement.sql)) {
            // A missing table: tried again at the next lookup.
            m_sqlca.recordError(query->lastError());
            recoverFromFailure();
            return nullptr;
        }
        statement.query = std::move(query);
        statement.generation = m_sqlca.generation();
    }
    return statement.query.get();
}

// Runs a query whose values are already bound. No row and a failure both come back empty; only the
// failure count tells them apart.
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
    // Lets go of the result but keeps the query prepared, so the next lookup only binds and runs
    // it.
    query.finish();
    return value;
}

// The counterpart of prepared() and fetch() for a run on SQLite: the native statement is made at
// the first call and kept for the later ones.
std::optional<Decimal> RateLookups::fetchNative(Statement &statement, std::initializer_list<QVariant> values)
{
    if (!statement.native)
        statement.native = std::make_unique<SqliteLookup>(m_sqlca, statement.sql);
    // Whether a row was found is reported apart from its value, so a row holding a null is not
    // mistaken for no row.
    QVariant first;
    bool found = false;
    if (!statement.native->fetch(values, &first, &found)) {
        recoverFromFailure();
        return std::nullopt;
    }
    m_sqlca.recordSuccess();
    return found ? std::optional(SqlValue::toDecimal(first, ratePlaces)) : std::nullopt;
}

// Every failed statement passes through here once, after its error is on the connection. Only the
// first failure's code and text are kept, and they are copied before the rollback, which is a
// statement of its own and could replace them.
void RateLookups::recoverFromFailure()
{
    if (m_failures++ == 0) {
        m_firstFailureCode = m_sqlca.dbErrorCode();
        m_firstFailureText = m_sqlca.dbErrorText();
    }
    // No savepoint means no guard was active or no statement had opened one; then the failure is
    // only counted, and undoing it is left to whoever owns the transaction.
    if (!m_savepoint)
        return;
    // The next statement takes a fresh savepoint.
    m_savepoint->rollback();
    m_savepoint.reset();
}

void RateLookups::takeMatchedRow(RateMatch &match, const Decimal &value, const QStringList &columns,
                                 const QStringList &texts)
{
    match.outcome = RateMatch::Outcome::Found;
    match.value = value;
    // Starts at 1 because column 0 is the value, passed separately. The two lists must be equally
    // long, as they are read side by side.
    for (qsizetype i = 1; i < columns.size(); ++i) {
        const QString &column = columns.at(i);
        const QString &text = texts.at(i);
        if (column == QLatin1String("low_aph"))
            match.low_aph = text.isNull() ? QStringLiteral("") : text;
        else if (column == QLatin1String("high_aph"))
            match.high_aph = text.isNull() ? QStringLiteral("") : text;
        else
            match.key.append({column, text});
    }
}

// Runs the statement that also names its row, and fills `match` with the outcome, the key columns
// and the range. It reads through the run's snapshot when there is one, else through a prepared
// query; neither way looks in the memory or adds to it.
std::optional<Decimal> RateLookups::matchedRow(Statement &statement, std::initializer_list<QVariant> values,
                                               RateMatch &match)
{
    // Cleared first, since takeMatchedRow() appends to the key and would otherwise add to the
    // columns of an earlier lookup.
    match = RateMatch();
    if (m_snapshot) {
        QStringList columns;
        std::vector<QStringList> rows;
        if (!runRows(statement, values, &rows, &columns)) {
            match.outcome = RateMatch::Outcome::Failed;
            match.failure = databaseErrorLine(m_sqlca.dbErrorCode(), m_sqlca.dbErrorText());
            return std::nullopt;
        }
        if (rows.empty()) {
            match.outcome = RateMatch::Outcome::NoRow;
            return std::nullopt;
        }
        QStringList texts;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString &text = rows.front().at(i);
            texts << (text.isNull() ? QString() : rowColumnText(columns.at(i), QVariant(text)));
        }
        // Taken from the text the server sent, not from the formatted texts made for display.
        const Decimal value = decimalOf(rows.front().at(0));
        takeMatchedRow(match, value, columns, texts);
        return value;
    }
    QSqlQuery *query = prepared(statement);
    if (!query) {
        match.outcome = RateMatch::Outcome::Failed;
        match.failure = databaseErrorLine(m_sqlca.dbErrorCode(), m_sqlca.dbErrorText());
        return std::nullopt;
    }
    // Values are bound by position, so the lists built in the public lookups must follow the order
    // of the question marks.
    int position = 0;
    for (const QVariant &value : values)
        query->bindValue(position++, value);
    if (!query->exec()) {
        // Recorded before anything else, because both the match's failure text and
        // recoverFromFailure() read the error from the connection.
        m_sqlca.recordError(query->lastError());
        match.outcome = RateMatch::Outcome::Failed;
        match.failure = databaseErrorLine(m_sqlca.dbErrorCode(), m_sqlca.dbErrorText());
        recoverFromFailure();
        return std::nullopt;
    }
    m_sqlca.recordSuccess();
    std::optional<Decimal> value;
    if (query->next()) {
        value = SqlValue::toDecimal(query->value(0), ratePlaces);
        const QSqlRecord record = query->record();
        QStringList columns;
        QStringList texts;
        for (int i = 0; i < record.count(); ++i) {
            columns << record.fieldName(i);
            texts << rowColumnText(columns.last(), query->value(i));
        }
        takeMatchedRow(match, *value, columns, texts);
    } else {
        match.outcome = RateMatch::Outcome::NoRow;
    }
    query->finish();
    return value;
}

// Tries the ways in turn: the recorded lookup, the memory, the run's own way for its engine, and
// last the prepared query. `key` must stand for the same values as `values`, or an answer would be
// remembered under the wrong question.
std::optional<Decimal> RateLookups::answer(const AnswerKey &key, std::initializer_list<QVariant> values,
                                           Statement &rowStatement, RateMatch *match)
{
    // A recorded lookup always asks the database, for the row as well as the value.
    if (match)
        return matchedRow(rowStatement, values, *match);
    // A pointer that is not null may lead to an empty optional: the database was asked before and
    // had no row, which is an answer too.
    if (const std::optional<Decimal> *value = remembered(key))
        return *value;
    // A run over many producers asks SQLite directly; its statements live no
    // longer than the run, while a worksheet's lookups live with the
    // worksheet, across anything the connection meets meanwhile.
    if (m_remembersAnswers && m_sqlca.engine() == Connection::Engine::SQLite) {
        // fetchNative() returns the same empty value for a failure as for no row. The result code
        // separates them, so a failure is not remembered as a lasting "no row".
        const std::optional<Decimal> value = fetchNative(*key.statement, values);
        if (m_remembersAnswers && m_sqlca.resultCode() == 0)
            remember(key, value);
        return value;
    }
    if (isPostgresRun(match)) {
        std::vector<QStringList> rows;
        if (!runRows(*key.statement, values, &rows))
            return std::nullopt;
        // No row gives an empty optional, while a row holding a null gives a null Decimal inside a
        // filled one. Both are remembered; a failed statement has returned above and is asked
        // again.
        const std::optional<Decimal> value =
            rows.empty() ? std::nullopt : std::optional<Decimal>(decimalOf(rows.front().at(0)));
        remember(key, value);
        return value;
    }
    // A worksheet's lookup ends here. Nothing is remembered, so its next lookup reads the tables
    // anew.
    QSqlQuery *query = prepared(*key.statement);
    if (!query)
        return std::nullopt;
    int position = 0;
    for (const QVariant &value : values)
        query->bindValue(position++, value);
    return fetch(*query);
}

// True for an unrecorded lookup of a remembering run on PostgreSQL, whether it reads through a
// snapshot or on the connection. These are the lookups that may be answered from a county's
// ranges.
bool RateLookups::isPostgresRun(const RateMatch *match) const
{
    return !match && m_remembersAnswers && m_sqlca.engine() == Connection::Engine::PostgreSQL;
}

// Reads the whole result as text, from the run's snapshot or from the connection, in one shape for
// both. A null column is a null string. On false the failure is already counted, and `rows` is not
// to be used.
bool RateLookups::runRows(Statement &statement, std::initializer_list<QVariant> values,
                          std::vector<QStringList> *rows, QStringList *columns)
{
    QStringList names;
    // A caller that wants no names gets a local list filled instead, so the code below need not
    // test for null.
    if (!columns)
        columns = &names;
    // This way skips prepared() and with it the savepoint, as the statement does not go through
    // the query kept for the driver's connection.
    if (m_snapshot) {
        if (statement.numberedSql.isEmpty())
            statement.numberedSql = numberedParameters(statement.sql);
        QStringList texts;
        for (const QVariant &value : values)
            texts << value.toString();
        if (!m_snapshot->rows(statement.numberedSql, texts, columns, rows)) {
            recoverFromFailure();
            return false;
        }
        return true;
    }
    QSqlQuery *query = prepared(statement);
    if (!query)
        return false;
    int position = 0;
    for (const QVariant &value : values)
        query->bindValue(position++, value);
    if (!query->exec()) {
        m_sqlca.recordError(query->lastError());
        recoverFromFailure();
        return false;
    }
    m_sqlca.recordSuccess();
    rows->clear();
    columns->clear();
    const QSqlRecord record = query->record();
    for (int column = 0; column < record.count(); ++column)
        *columns << record.fieldName(column);
    while (query->next()) {
        QStringList texts;
        for (int column = 0; column < record.count(); ++column) {
            const QVariant value = query->value(column);
            // The null is kept on purpose: decimalOf() goes by isNull() to tell a missing value
            // from a text.
            texts << (value.isNull() ? QString() : value.toString());
        }
        rows->push_back(texts);
    }
    query->finish();
    return true;
}

// Reads a county's ranges once and keeps them. A county without any is kept as an empty set, so it
// is not asked again, while a failure stores nothing and returns null. The pointer leads into
// m_ranges and should be used before another set is inserted, which may move the entries.
const RateRanges *RateLookups::countyRanges(const AnswerKey &key, std::initializer_list<QVariant> values)
{
    const auto found = m_ranges.constFind(key);
    if (found != m_ranges.constEnd())
        return &*found;
    std::vector<QStringList> rows;
    if (!runRows(*key.statement, values, &rows))
        return nullptr;
    RateRanges ranges;
    // Appended in the order the statement gave them, because firstContaining() has to choose the
    // row the single-row statement would have put first.
    for (const QStringList &row : rows)
        ranges.append(boundOf(row.at(0)), boundOf(row.at(1)), decimalOf(row.at(2)));
    return &*m_ranges.insert(key, std::move(ranges));
}

// Looks first for the answer to this very figure, then for the county's ranges. With APH 112 and
// later 118 in one county, the first reads the ranges, the second finds its range without a
// statement, and a second 112 comes straight from the remembered answers.
std::optional<Decimal> RateLookups::answerFromRanges(const AnswerKey &key, const AnswerKey &rangesKey,
                                                     std::initializer_list<QVariant> rangesValues, const Decimal &x)
{
    if (const std::optional<Decimal> *value = remembered(key))
        return *value;
    const RateRanges *ranges = countyRanges(rangesKey, rangesValues);
    // A failed statement is asked again next time.
    if (!ranges)
        return std::nullopt;
    const std::optional<Decimal> value = ranges->firstContaining(x);
    remember(key, value);
    return value;
}

// These three depend on the county alone, or on county and year, so their answers sit in a vector
// indexed by county number. The grain and tons lookups also vary with a figure and go to the
// m_answers hash.
bool RateLookups::keptByCounty(const Statement *statement) const
{
    return statement == m_silageRateR05.get() || statement == m_baseSilageRateR05.get()
           || statement == m_countyTYield.get();
}

// Finds where a county's answer is kept. The outer optional is empty until the question has been
// answered; the inner one is empty when the answer was "no row". With `made` false nothing is
// added and null may come back; with `made` true there is always a slot.
std::optional<std::optional<Decimal>> *RateLookups::countySlot(const AnswerKey &key, bool made)
{
    if (size_t(key.county) >= m_countyAnswers.size()) {
        if (!made)
            return nullptr;
        // County numbers are dealt out from 0 without gaps, so the vector stays dense: number 7
        // makes it 8 long. Growing may move the entries, so a slot's pointer must not be kept
        // across calls.
        m_countyAnswers.resize(size_t(key.county) + 1);
    }
    CountyAnswers &answers = m_countyAnswers[size_t(key.county)];
    if (key.statement == m_baseSilageRateR05.get())
        return &answers.baseSilageRateR05;
    if (key.statement == m_countyTYield.get())
        return &answers.countyTYield;
    // R05 silage rates are the only ones here that vary by year; a county's years are searched one
    // after another.
    for (auto &[year, answer] : answers.silageRateR05) {
        if (year == key.number)
            return &answer;
    }
    if (!made)
        return nullptr;
    answers.silageRateR05.emplace_back(key.number, std::nullopt);
    return &answers.silageRateR05.back().second;
}

const std::optional<Decimal> *RateLookups::remembered(const AnswerKey &key)
{
    if (!m_remembersAnswers)
        return nullptr;
    if (keptByCounty(key.statement)) {
        const std::optional<std::optional<Decimal>> *slot = countySlot(key, false);
        // Null unless the outer optional is filled; otherwise the address of the inner one, which
        // may itself be empty.
        return slot && *slot ? &**slot : nullptr;
    }
    const auto found = m_answers.constFind(key);
    return found == m_answers.constEnd() ? nullptr : &*found;
}

void RateLookups::remember(const AnswerKey &key, const std::optional<Decimal> &value)
{
    // Assigning fills the outer optional even when `value` is empty, which is how "asked, no row"
    // is stored.
    if (keptByCounty(key.statement))
        *countySlot(key, true) = value;
    else
        m_answers.insert(key, value);
}

// Gives each state and county pair a small whole number, so answer keys need not carry the two
// texts. The last pair is kept at hand because lookups for one producer tend to name the same
// county in a row.
int RateLookups::countyNumber(const QString &state, const QString &county)
{
    if (m_lastCountyNumber >= 0 && state == m_lastState && county == m_lastCounty)
        return m_lastCountyNumber;
    m_lastState = state;
    m_lastCounty = county;
    const std::pair<QString, QString> key(state, county);
    auto found = m_counties.constFind(key);
    // The number is the count of pairs before this one goes in: the first county gets 0, the third
    // 2. No pair is taken out here, so a number stays valid for the indexes built on it.
    if (found == m_counties.constEnd())
        found = m_counties.insert(key, int(m_counties.size()));
    m_lastCountyNumber = *found;
    return m_lastCountyNumber;
}

// A null key value can match no row (a comparison with null is never true), so
// such lookups need no round trip.

std::optional<Decimal> RateLookups::silageRateR05(const QString &state, const QString &county,
                                                  std::optional<std::int16_t> year, RateMatch *match)
{
    if (state.isNull() || county.isNull() || !year)
        return notAsked(match);
    return answer({m_silageRateR05.get(), countyNumber(state, county), *year}, {state, county, int(*year)},
                  *m_silageRateR05Row, match);
}

std::optional<Decimal> RateLookups::baseSilageRateR05(const QString &state, const QString &county, RateMatch *match)
{
    if (state.isNull() || county.isNull())
        return notAsked(match);
    // The 0 fills the key's number, as this statement has no year or figure to tell apart.
    return answer({m_baseSilageRateR05.get(), countyNumber(state, county), 0}, {state, county}, *m_baseSilageRateR05Row, match);
}

std::optional<Decimal> RateLookups::countyTYield(const QString &state, const QString &county, RateMatch *match)
{
    if (state.isNull() || county.isNull())
        return notAsked(match);
    return answer({m_countyTYield.get(), countyNumber(state, county), 0}, {state, county}, *m_countyTYieldRow, match);
}

std::optional<Decimal> RateLookups::baseGrainRate(const QString &state, const QString &county,
                                                  std::optional<std::int16_t> aph, RateMatch *match)
{
    if (state.isNull() || county.isNull() || !aph)
        return notAsked(match);
    const AnswerKey key{m_baseGrainRate.get(), countyNumber(state, county), *aph};
    // The ranges key leaves the APH out, so every APH in the county shares one set of ranges,
    // while `key` still remembers the answer for each APH.
    if (isPostgresRun(match))
        return answerFromRanges(key, {m_baseGrainRanges.get(), key.county, 0}, {state, county}, Decimal(int(*aph)));
    return answer(key, {state, county, int(*aph), int(*aph)}, *m_baseGrainRateRow, match);
}

std::optional<Decimal> RateLookups::silageRateForTons(const QString &state, const QString &county,
                                                      std::optional<std::int16_t> year, const Decimal &tons,
                                                      RateMatch *match)
{
    if (state.isNull() || county.isNull() || !year || tons.isNull())
        return notAsked(match);
    const Decimal::Bits bits = tons.bits();
    // Year and tons are both part of the key. The tons go in as their raw bits, so looking in the
    // memory needs no conversion to text.
    const AnswerKey key{m_silageRateForTons.get(), countyNumber(state, county), *year, {bits.w[0], bits.w[1]}};
    // The text is made only for a lookup that asks the database.
    if (!match) {
        // answer() and answerFromRanges() look here too; this earlier look only spares making the
        // text for a figure already answered.
        if (const std::optional<Decimal> *value = remembered(key))
            return *value;
    }
    const QString tonsText = tons.toString();
    // The database compares the tons as the text it is sent.
    if (isPostgresRun(match))
        return answerFromRanges(key, {m_silageTonsRanges.get(), key.county, *year}, {state, county, int(*year)},
                                Decimal::fromString(tonsText));
    return answer(key, {state, county, int(*year), tonsText, tonsText}, *m_silageRateForTonsRow, match);
}

// The result for a lookup with a null key value: empty, not counted as a failure, and with `match`
// reset so that nothing of an earlier lookup is left in it.
std::optional<Decimal> RateLookups::notAsked(RateMatch *match)
{
    if (match)
        *match = RateMatch();
    return std::nullopt;
}

// Only raises the flag; the savepoint waits for the first statement. It stays down on SQLite,
// where a failed read leaves the transaction usable, and in a run whose own savepoint undoes a
// failure.
RateLookups::Guard::Guard(RateLookups &lookups) : m_lookups(lookups)
{
    m_lookups.m_guarded =
        m_lookups.m_sqlca.engine() == Connection::Engine::PostgreSQL && !m_lookups.m_runRolledBackOnFailure;
}

RateLookups::Guard::~Guard()
{
    // A savepoint still held here saw no failure, since recoverFromFailure() drops it after
    // rolling back, so it is released. Guards are not meant to nest: the end of an inner one would
    // lower the flag and release the savepoint for the outer one as well.
    m_lookups.m_guarded = false;
    if (m_lookups.m_savepoint) {
        m_lookups.m_savepoint->release();
        m_lookups.m_savepoint.reset();
    }
}
