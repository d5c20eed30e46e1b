// tuvary-cli print: renders a producer's worksheet printout or written
// agreement into a PDF file after a fresh recalculation, as a worksheet that
// has just been opened would print it; or the agreements of every rated
// producer into a folder (see Printing).

#include "cli/CliCommand.h"
#include "cli/CliConnection.h"
#include "cli/CliRatingSession.h"

#include "data/Connection.h"
#include "services/Printing.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// Shows how far a long run has come on standard error, when that is a terminal.
class Progress
{
public:
    // Ends the line on every way out of the scope; after an explicit finish() it writes nothing
    // more.
    ~Progress() { finish(); }

    void start(long total)
    {
        // Without a terminal nothing is drawn, which keeps carriage returns and escape sequences
        // out of a redirected log. Until start() has run, m_shown is false and step() only counts.
        m_shown = total > 0 && isatty(fileno(stderr));
        m_total = total;
    }

    // Ends the progress line, so what follows starts on a line of its own.
    void finish()
    {
        if (m_shown && m_drawn)
            std::fputc('\n', stderr);
        // Cleared so that a second call does not write another line end.
        m_drawn = false;
    }

    void step()
    {
        ++m_done;
        // Draws at every 50th producer and at the last one: 120 producers give 50, 100 and 120.
        if (!m_shown || (m_done % 50 != 0 && m_done != m_total))
            return;
        // The carriage return makes each drawing overwrite the one before. The count only grows,
        // so the new text is never shorter and leaves no remains.
        std::fprintf(stderr, "\rprinting agreements: %ld of %ld producers", m_done, m_total);
        m_drawn = true;
    }

    // A line of its own on standard error, above the progress line.
    void note(const QString &message)
    {
        // Returns to the start of the line and erases it to its end, so the message does not mix
        // with the progress text. The progress shows again at the next drawing step.
        if (m_shown && m_drawn)
            std::fputs("\r\033[K", stderr);
        printCliError(message);
    }

private:
    // Whether to draw at all, decided once in start().
    bool m_shown = false;
    // Whether a progress line has been drawn that finish() still has to end.
    bool m_drawn = false;
    long m_total = 0;
    long m_done = 0;
};

// Rates every producer and writes the agreement of each rated one into the
// folder, then one line with the counts.
ExitStatus printAllAgreements(Connection &sqlca, const QString &folder)
{
    Progress progress;
    // The three callbacks are, in order, the start with the number of producers, one step, and a
    // message. They hold progress by reference, so it has to outlive this call.
    const Printing::BatchOutcome outcome = Printing::printAllAgreements(
        sqlca, folder,
        {[&](long producers) { progress.start(producers); }, [&]() { progress.step(); },
         [&](const QString &message) { progress.note(message); }});
    // Not left to the destructor, which would run only after the failure or the counts had been
    // printed.
    progress.finish();
    if (outcome.failure.failed())
        return reportFailure(outcome.failure);
    std::printf("%ld written agreements in %s; not printed: %ld producers that cannot be rated, %ld without their "
                "agency, company or county row\n",
                outcome.printed, qUtf8Printable(folder), outcome.unrated, outcome.incomplete);
    // The counts may still sit in the buffer of standard output, so a write error can show up only
    // on flushing. Producers that were skipped do not change the status; they appear in the
    // counts.
    return std::fflush(stdout) == 0 ? ExitStatus::Done : ExitStatus::NotWritten;
}

// Works out the document, the producer or --all, the target and the day, in that order, and
// touches the database only when all of them hold. The last step is either the batch into a folder
// or a single printout.
ExitStatus runPrint(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints a producer's worksheet or written agreement into a PDF file, after rating the producer as a\n"
        "freshly opened worksheet would. Nothing is printed for a producer that cannot be rated, nor an\n"
        "agreement for a producer whose agency, company or county row is missing. A file appears only\n"
        "when complete.\n"
        "\n"
        "agreement --all --out FOLDER writes the agreement of every rated producer into the folder, one file\n"
        "a producer named SSN_STATE_COUNTY.pdf (characters other than letters, digits and '-' as %XX), and\n"
        "then one line with the counts; each agreement that could not be printed is named on stderr.\n"
        "\n"
        "Exit status: 0 printed; 1 the database failed; 2 a wrong option, a missing producer, or a\n"
        "producer that cannot be printed; 3 a file could not be written."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("document"), QStringLiteral("worksheet or agreement."));
    CliRatingSession::addProducerOptions(parser, QStringLiteral("Print the agreement of every rated producer."));
    parser.addOption({QStringLiteral("out"), QStringLiteral("The PDF file to write (with --all, the folder)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("today"), QStringLiteral("Rate and print as on this day instead of today."),
                      QStringLiteral("YYYY-MM-DD")});
    CliConnection::addOptions(parser);

    if (!parser.parse(QStringList{QStringLiteral("tuvary-cli print")} + arguments)) {
        printCliError(parser.errorText());
        return ExitStatus::WrongInput;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        printCommandHelp(parser, QStringLiteral("print worksheet|agreement"));
        return ExitStatus::Done;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        printCliError(QStringLiteral("name the document to print: worksheet or agreement"));
        return ExitStatus::WrongInput;
    }
    // Only the first surplus argument is named in the message.
    if (positional.size() > 1) {
        printCliError(QStringLiteral("unexpected argument \"%1\"").arg(positional.at(1)));
        return ExitStatus::WrongInput;
    }
    Printouts::Document document;
    if (positional.first() == QLatin1String("worksheet")) {
        document = Printouts::Document::Worksheet;
    } else if (positional.first() == QLatin1String("agreement")) {
        document = Printouts::Document::WrittenAgreement;
    } else {
        printCliError(
            QStringLiteral("the document must be worksheet or agreement, not \"%1\"").arg(positional.first()));
        return ExitStatus::WrongInput;
    }

    std::optional<ProducerBatch::Key> only;
    if (!CliRatingSession::producerChoice(parser, &only))
        return ExitStatus::WrongInput;
    // producerChoice leaves the key empty for --all, so the absence of a key is what selects the
    // batch from here on.
    const bool all = !only;
    if (all && document != Printouts::Document::WrittenAgreement) {
        printCliError(QStringLiteral("--all prints written agreements only: use print agreement --all"));
        return ExitStatus::WrongInput;
    }
    const QString out = parser.value(QStringLiteral("out"));
    if (out.isEmpty()) {
        printCliError(all ? QStringLiteral("name the folder to write into with --out")
                          : QStringLiteral("name the PDF file to write with --out"));
        return ExitStatus::WrongInput;
    }
    // A folder that does not exist yet passes; only an existing path that is not a folder is
    // refused.
    if (all && QFileInfo::exists(out) && !QFileInfo(out).isDir()) {
        printCliError(QStringLiteral("--out %1 is a file; --all writes into a folder").arg(out));
        return ExitStatus::WrongInput;
    }

    // Stays invalid without --today, which tells open() to leave the day alone.
    QDate today;
    if (!CliRatingSession::todayOption(parser, &today))
        return ExitStatus::WrongInput;

    Connection sqlca;
    // open() has already printed what failed, so its status is passed on without another message.
    if (const ExitStatus status = CliRatingSession::open(parser, sqlca, today); status != ExitStatus::Done)
        return status;
    if (all)
        return printAllAgreements(sqlca, out);
    // The key is certain to be set here, as the batch has returned above. With no failure,
    // reportFailure prints nothing and gives Done, so a single printout ends silently.
    return reportFailure(Printing::printProducer(sqlca, document, *only, out));
}

// Enters runPrint under the name print.
const CliCommandRegistration registration({"print", "print a producer's worksheet or written agreement to PDF",
                                           runPrint, true});

} // namespace
