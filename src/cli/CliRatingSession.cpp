#include "CliRatingSession.h"

#include "CliConnection.h"
#include "Clock.h"
#include "Connection.h"
#include "Globals.h"

#include <QCommandLineParser>

bool CliRatingSession::todayOption(const QCommandLineParser &parser, QDate *today)
{
    *today = QDate();
    if (!parser.isSet(QStringLiteral("today")))
        return true;
    const QString text = parser.value(QStringLiteral("today"));
    *today = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (today->isValid() && today->year() >= 1900 && today->year() <= 9999)
        return true;
    printCliError(QStringLiteral("--today needs a date as YYYY-MM-DD in the years 1900 to 9999, not \"%1\"").arg(text));
    return false;
}

int CliRatingSession::open(const QCommandLineParser &parser, Connection &sqlca, const QDate &today)
{
    sqlca.setAccess(Connection::Access::ReadOnly);
    if (!CliConnection::connect(parser, sqlca))
        return 1;
    if (today.isValid())
        Clock::setToday(today);
    if (!f_yr_calcs(sqlca)) {
        printCliError(QStringLiteral("cannot read the rate years. ")
                      + databaseErrorLine(sqlca.dbErrorCode(), sqlca.dbErrorText()));
        return 1;
    }
    return 0;
}
