#include "cli/CliCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// Standard output's block, given by us: the C library sizes a buffer of its
// own by the file system's block, whatever size it is asked for.
char outputBuffer[1 << 18];

// The list is built on the first call, so a registration made during static initialisation finds
// it ready whatever the order of the source files.
QList<CliCommand> &registry()
{
    static QList<CliCommand> commands;
    return commands;
}

void printUsage(FILE *stream)
{
    std::fprintf(stream, "usage: tuvary-cli COMMAND [options]\n\ncommands:\n");
    for (const CliCommand &command : registry())
        std::fprintf(stream, "  %-12s %s\n", command.name, command.summary);
    std::fprintf(stream, "\nEach command takes --dbms, --database and --dbparm; without them the connection\n"
                         "comes from the configuration file. \"tuvary-cli COMMAND --help\" tells more.\n");
}

// Works on the raw argv because the answer decides which application object to create, before Qt
// can supply its argument list. An unknown name gives false and main reports it later.
bool drawsPages(int argc, char *argv[])
{
    if (argc < 2)
        return false;
    for (const CliCommand &command : registry()) {
        if (std::strcmp(argv[1], command.name) == 0)
            return command.drawsPages;
    }
    return false;
}

// Qt's own warnings that tell a command-line user nothing: the SQL driver
// warns once for every statement it cannot free after the server went away
// (the command has already said in one line what failed), and the page
// drawing of print warns outside a desktop session that it has no runtime folder.
void withoutQtNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("Unable to free statement"))
            || message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))))
        return;
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

} // namespace

void printCommandHelp(const QCommandLineParser &parser, const QString &command)
{
    QString help = parser.helpText();
    // Swaps only the first line of Qt's help, up to its newline, for one that names the command.
    help.replace(0, help.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: tuvary-cli %1 [options]").arg(command));
    std::fputs(qUtf8Printable(help), stdout);
}

CliCommandRegistration::CliCommandRegistration(const CliCommand &command)
{
    registry().append(command);
}

const QList<CliCommand> &CliCommandRegistration::all()
{
    return registry();
}

int main(int argc, char *argv[])
{
    // Lines to a file or a pipe go out in large blocks: a rate run writes
    // tens of megabytes, which the C library's block of 4 KiB would take in
    // as many thousand system calls. A terminal keeps its line by line.
    if (!isatty(fileno(stdout)))
        std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    qInstallMessageHandler(withoutQtNoise);
    std::unique_ptr<QCoreApplication> application;
    if (drawsPages(argc, argv)) {
        // A command-line tool never needs a display.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("tuvary-cli"));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h")) {
        printUsage(arguments.isEmpty() ? stderr : stdout);
        return int(arguments.isEmpty() ? ExitStatus::WrongInput : ExitStatus::Done);
    }
    const QString name = arguments.takeFirst();
    for (const CliCommand &command : registry()) {
        if (name == QLatin1String(command.name))
            return int(command.run(arguments));
    }
    std::fprintf(stderr, "tuvary-cli: unknown command \"%s\"\n", qUtf8Printable(name));
    printUsage(stderr);
    return int(ExitStatus::WrongInput);
}
