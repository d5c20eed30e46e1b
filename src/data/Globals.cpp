#include "Globals.h"

#include "Clock.h"
#include "Connection.h"
#include "Savepoint.h"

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

// One aggregate over the rate years; 0 when the statement fails, null when the
// table is empty. A failure is rolled back to a savepoint, because on
// PostgreSQL it would otherwise spoil the operator's open transaction.
std::optional<std::int16_t> rateYear(Connection &sqlca, const QString &aggregate)
{
    Savepoint savepoint(sqlca, Savepoint::Access::Read);
    QSqlQuery query(sqlca.database());
    if (!query.exec(QStringLiteral("SELECT %1(year) FROM current_nisilage_rate").arg(aggregate)) || !query.next()) {
        sqlca.recordError(query.lastError());
        return std::int16_t(0);
    }
    const QVariant year = query.value(0);
    query.finish();
    savepoint.release();
    sqlca.recordSuccess();
    if (year.isNull())
        return std::nullopt;
    return std::int16_t(year.toInt());
}

} // namespace

void f_yr_calcs(Connection &sqlca)
{
    const std::optional<std::int16_t> newest = rateYear(sqlca, QStringLiteral("MAX"));
    const std::optional<std::int16_t> oldest = rateYear(sqlca, QStringLiteral("MIN"));
    gl_min_db_year = oldest;
    gl_max_db_year = newest;
    gl_curr_year = std::int16_t(Clock::today().year());
    // The sales closing date is March 15 of the crop year, before or after it.
    gd_sales_closing = QDate(*gl_curr_year, 3, 15);
}
