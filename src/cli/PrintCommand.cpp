// tuvary-cli print: renders a producer's worksheet printout or written
// agreement into a PDF file after a fresh recalculation, as a worksheet that
// has just been opened would print it.

#include "CliCommand.h"
#include "CliConnection.h"

#include "Clock.h"
#include "Connection.h"
#include "DataViewBuffer.h"
#include "Definitions.h"
#include "Globals.h"
#include "Printouts.h"
#include "RateLookups.h"
#include "RatingChain.h"
#include "RatingDisplay.h"

#include <QCommandLineParser>

namespace {

int exitStatusOf(Printouts::Outcome::Result result)
{
    switch (result) {
    case Printouts::Outcome::Result::Printed:
        return 0;
    case Printouts::Outcome::Result::RowMissing:
        return 2;
    case Printouts::Outcome::Result::DatabaseFailed:
    case Printouts::Outcome::Result::FileFailed:
        break;
    }
    return 1;
}

QString keyText(const Printouts::ProducerKey &key)
{
    return QStringLiteral("ssn_taxid \"%1\", state code \"%2\" and county code \"%3\"")
        .arg(key.ssn_taxid, key.state_code, key.county_code);
}

// Recalculates the producer and prints the document. Returns the exit status.
int printProducer(Connection &sqlca, Printouts::Document document, const Printouts::ProducerKey &key,
                  const QString &out)
{
    DataViewBuffer producer(Definitions::d_producer_info());
    producer.settransobject(sqlca);
    const long found = producer.retrieve(key.ssn_taxid, key.state_code, key.county_code);
    if (found < 0)
        return 1;
    if (found == 0) {
        printCliError(QStringLiteral("no producer has %1; nothing printed").arg(keyText(key)));
        return 2;
    }

    // The history as a freshly opened worksheet holds it.
    DataViewBuffer history(Definitions::d_farm_info());
    history.settransobject(sqlca);
    if (history.retrieve(key.ssn_taxid, key.state_code, key.county_code) < 0)
        return 1;

    RateLookups lookups(sqlca);
    RatingChain chain(history, lookups);
    chain.is_state_cd = key.state_code;
    chain.is_county_cd = key.county_code;
    chain.setNoticesShown(false);
    if (!chain.recalc()) {
        printCliError(
            QStringLiteral("the producer with %1 has no crop history to rate; nothing printed").arg(keyText(key)));
        return 2;
    }
    // The rates of a failed lookup would read as missing county rates.
    if (lookups.failures() > 0) {
        printCliError(QStringLiteral("a county rate lookup failed. ")
                      + databaseErrorLine(lookups.firstFailureCode(), lookups.firstFailureText()));
        return 1;
    }
    const auto decision = RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit);
    if (decision.outcome != RatingDisplay::Outcome::Rated) {
        printCliError(QStringLiteral("the producer with %1 cannot be rated (%2); nothing printed")
                          .arg(keyText(key), decision.suggested_rate));
        return 2;
    }

    const Printouts::Outcome outcome = Printouts::writePdf(document, sqlca, key, chain, out);
    if (!outcome) {
        printCliError(outcome.message);
        return exitStatusOf(outcome.result);
    }
    return 0;
}

int runPrint(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints a producer's worksheet or written agreement into a PDF file, after rating the producer as a\n"
        "freshly opened worksheet would. Nothing is printed for a producer that cannot be rated, nor an\n"
        "agreement for a producer whose agency, company or county row is missing. The file appears only\n"
        "when complete.\n"
        "\n"
        "Exit status: 0 printed; 1 the database failed or the file could not be written;\n"
        "2 a wrong option, a missing producer, or a producer that cannot be printed."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("document"), QStringLiteral("worksheet or agreement."));
    parser.addOption({QStringLiteral("ssn"), QStringLiteral("The producer's ssn_taxid."), QStringLiteral("ssn")});
    parser.addOption({QStringLiteral("state"), QStringLiteral("The producer's state code."), QStringLiteral("code")});
    parser.addOption(
        {QStringLiteral("county"), QStringLiteral("The producer's county code."), QStringLiteral("code")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("The PDF file to write."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("today"), QStringLiteral("Rate and print as on this day instead of today."),
                      QStringLiteral("YYYY-MM-DD")});
    CliConnection::addOptions(parser);

    if (!parser.parse(QStringList{QStringLiteral("tuvary-cli print")} + arguments)) {
        printCliError(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        printCommandHelp(parser, QStringLiteral("print worksheet|agreement"));
        return 0;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        printCliError(QStringLiteral("name the document to print: worksheet or agreement"));
        return 2;
    }
    if (positional.size() > 1) {
        printCliError(QStringLiteral("unexpected argument \"%1\"").arg(positional.at(1)));
        return 2;
    }
    Printouts::Document document;
    if (positional.first() == QLatin1String("worksheet")) {
        document = Printouts::Document::Worksheet;
    } else if (positional.first() == QLatin1String("agreement")) {
        document = Printouts::Document::WrittenAgreement;
    } else {
        printCliError(
            QStringLiteral("the document must be worksheet or agreement, not \"%1\"").arg(positional.first()));
        return 2;
    }

    if (!parser.isSet(QStringLiteral("ssn")) || !parser.isSet(QStringLiteral("state"))
        || !parser.isSet(QStringLiteral("county"))) {
        printCliError(QStringLiteral("name the producer with all of --ssn, --state and --county"));
        return 2;
    }
    const Printouts::ProducerKey key{parser.value(QStringLiteral("ssn")), parser.value(QStringLiteral("state")),
                                     parser.value(QStringLiteral("county"))};
    const QString out = parser.value(QStringLiteral("out"));
    if (out.isEmpty()) {
        printCliError(QStringLiteral("name the PDF file to write with --out"));
        return 2;
    }

    QDate today;
    if (parser.isSet(QStringLiteral("today"))) {
        const QString text = parser.value(QStringLiteral("today"));
        today = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        // A crop year is a calendar year from 1900 to 9999.
        if (!today.isValid() || today.year() < 1900 || today.year() > 9999) {
            printCliError(
                QStringLiteral("--today needs a date as YYYY-MM-DD in the years 1900 to 9999, not \"%1\"").arg(text));
            return 2;
        }
    }

    Connection sqlca;
    // Printing only reads: a read-only database, or one on a read-only share, prints as it is.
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
    return printProducer(sqlca, document, key, out);
}

const CliCommandRegistration registration({"print", "print a producer's worksheet or written agreement to PDF",
                                           runPrint, true});

} // namespace
