#include "data/Globals.h"

#include "core/Clock.h"
#include "data/Connection.h"
#include "data/Savepoint.h"
#include "data/SqlValue.h"

#include <QSqlError>
#include <QSqlQuery>

QString gs_ssn_taxid;
QString gs_state_code;
QString gs_county_code;
QString gs_state_abbrev;

std::optional<std::int16_t> gl_max_db_year;
std::optional<std::int16_t> gl_min_db_year;
std::optional<std::int16_t> gl_curr_year;
QDate gd_sales_closing;

namespace {

const char rateTable[] = "current_nisilage_rate";

// A year the rate table holds: false when it is no calendar year, as SQLite
// keeps whatever another program stored (text, fractions, years beyond any
// calendar); null when the table is empty.
bool calendarYear(Connection &sqlca, const QVariant &value, std::optional<std::int16_t> *year)
{
    if (value.isNull()) {
        *year = std::nullopt;
        return true;
    }
    const Decimal number = SqlValue::toDecimal(value);
    const std::optional<std::int32_t> whole = number.toInt32();
    if (!whole || !(Decimal(std::int64_t(*whole)) == number) || *whole < 1900 || *whole > 9999) {
        sqlca.recordError(QStringLiteral("-1"),
                          QStringLiteral("The table %1 holds the year \"%2\", which is not a year from 1900 to 9999.")
                              .arg(QLatin1String(rateTable), value.toString()));
        return false;
    }
    *year = std::int16_t(*whole);
    return true;
}

// The oldest and newest rate years in one pass over the table: false when the
// statement fails or a stored year is no calendar year. A failure is rolled
// back to a savepoint, because on PostgreSQL it would otherwise spoil the
// operator's open transaction.
bool rateYears(Connection &sqlca, std::optional<std::int16_t> *oldest, std::optional<std::int16_t> *newest)
{
    Savepoint savepoint(sqlca, Savepoint::Access::Read);
    if (!savepoint.isOpen())
        return false;
    QSqlQuery query(sqlca.database());
    if (!query.exec(QStringLiteral("SELECT MIN(year), MAX(year) FROM %1").arg(QLatin1String(rateTable)))
        || !query.next()) {
        sqlca.recordError(query.lastError());
        return false;
    }
    const QVariant min = query.value(0);
    const QVariant max = query.value(1);
    query.finish();
    if (!savepoint.release())
        return false;
    if (!calendarYear(sqlca, max, newest) || !calendarYear(sqlca, min, oldest))
        return false;
    sqlca.recordSuccess();
    return true;
}

} // namespace

bool f_yr_calcs(Connection &sqlca)
{
    std::optional<std::int16_t> newest;
    std::optional<std::int16_t> oldest;
    const bool read = rateYears(sqlca, &oldest, &newest);
    gl_min_db_year = read ? oldest : std::nullopt;
    gl_max_db_year = read ? newest : std::nullopt;
    gl_curr_year = std::int16_t(Clock::today().year());
    // The sales closing date is March 15 of the crop year, before or after it.
    gd_sales_closing = QDate(*gl_curr_year, 3, 15);
    return read;
}
