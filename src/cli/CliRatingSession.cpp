/*
 * Prepares a rating run from the command line: which producers, which day, and a connection with
 * the rate years loaded. The options are read by producerChoice and todayOption, which print what
 * is wrong and return false, and the resulting date is then handed to open.
 */
#include "cli/CliRatingSession.h"

#include "cli/CliConnection.h"
#include "core/Clock.h"
#include "data/Connection.h"
#include "data/Globals.h"

#include <QCommandLineParser>

void CliRatingSession::addProducerOptions(QCommandLineParser &parser, const QString &allText)
{
    parser.addOption({QStringLiteral("all"), allText});
    parser.addOption({QStringLiteral("ssn"), QStringLiteral("The producer's ssn_taxid."), QStringLiteral("ssn")});
    parser.addOption({QStringLiteral("state"), QStringLiteral("The producer's state code."), QStringLiteral("code")});
    parser.addOption(
        {QStringLiteral("county"), QStringLiteral("The producer's county code."), QStringLiteral("code")});
}

bool CliRatingSession::producerChoice(const QCommandLineParser &parser, std::optional<ProducerBatch::Key> *only)
{
    const bool all = parser.isSet(QStringLiteral("all"));
    const bool ssn = parser.isSet(QStringLiteral("ssn"));
    const bool state = parser.isSet(QStringLiteral("state"));
    const bool county = parser.isSet(QStringLiteral("county"));
    // Cleared first, so an empty choice together with a return of true means all producers. After
    // false it says nothing.
    only->reset();
    if (all && (ssn || state || county)) {
        printCliError(QStringLiteral("--all cannot be combined with --ssn, --state or --county"));
        return false;
    }
    if (all)
        return true;
    // The three parts form one key, so --ssn and --state without --county are refused just like no
    // choice at all.
    if (!ssn || !state || !county) {
        printCliError(QStringLiteral("name the producer with all of --ssn, --state and --county, or use --all"));
        return false;
    }
    *only = ProducerBatch::Key{parser.value(QStringLiteral("ssn")), parser.value(QStringLiteral("state")),
                               parser.value(QStringLiteral("county"))};
    return true;
}

// Leaves a null date and returns true when the option is absent, which open takes as leaving the
// clock alone.
bool CliRatingSession::todayOption(const QCommandLineParser &parser, QDate *today)
{
    *today = QDate();
    if (!parser.isSet(QStringLiteral("today")))
        return true;
    const QString text = parser.value(QStringLiteral("today"));
    *today = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // A day that does not exist, such as 2023-02-30, gives an invalid date, and 1899-12-31 is
    // valid but out of range; both are refused. The date can be set even then, so the return value
    // decides.
    if (today->isValid() && today->year() >= 1900 && today->year() <= 9999)
        return true;
    printCliError(QStringLiteral("--today needs a date as YYYY-MM-DD in the years 1900 to 9999, not \"%1\"").arg(text));
    return false;
}

// The order counts: read-only access is set before connecting, and the chosen day is in force
// before f_yr_calcs fills the rate years.
ExitStatus CliRatingSession::open(const QCommandLineParser &parser, Connection &sqlca, const QDate &today)
{
    sqlca.setAccess(Connection::Access::ReadOnly);
    if (!CliConnection::connect(parser, sqlca))
        return ExitStatus::DatabaseFailed;
    if (today.isValid())
        Clock::setToday(today);
    if (!f_yr_calcs(sqlca)) {
        printCliError(QStringLiteral("cannot read the rate years. ")
                      + databaseErrorLine(sqlca.dbErrorCode(), sqlca.dbErrorText()));
        return ExitStatus::DatabaseFailed;
    }
    return ExitStatus::Done;
}
