/*
 * Runs command-line programs as child processes for the tests and packs exit status, output and
 * error lines into a CliRun. Both public runners go through runProgram, which points the child's
 * configuration and data folders at the test's own folder. runCli starts tuvary-cli directly,
 * while runCliOnFullDisk wraps it in unshare and a shell script that mounts and fills a tiny file
 * system first.
 */
#include "CliRun.h"

#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/resource.h>

QStringList connectionOptions(const QString &dbms, const QString &database, const QString &dbParm)
{
    QStringList options{QStringLiteral("--dbms"), dbms, QStringLiteral("--database"), database};
    if (!dbParm.isEmpty())
        options << QStringLiteral("--dbparm") << dbParm;
    return options;
}

namespace {

CliRun runProgram(const QString &program, const QStringList &arguments, const QString &home, qint64 limitFileBytes,
                  const QString &outputFile)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    // The program folder too, where init --demo writes its rate file.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    if (limitFileBytes > 0) {
        // Runs in the child between fork and exec, so the limit never touches the test process;
        // the limit and the ignored signal both carry over into the program.
        process.setChildProcessModifier([limitFileBytes]() {
            const rlimit limit{rlim_t(limitFileBytes), rlim_t(limitFileBytes)};
            setrlimit(RLIMIT_FSIZE, &limit);
            // A write past the limit then fails with an error instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
        });
    }
    process.start(program, arguments);
    CliRun run;
    // A program that does not start, runs over 60 seconds or crashes gives the untouched CliRun,
    // with exit status -1.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // Stays empty when outputFile is set, since the output then went to that file.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.outLines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errLines = QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

} // namespace

CliRun runCli(const QStringList &arguments, const QString &home, qint64 limitFileBytes, const QString &outputFile)
{
    return runProgram(QStringLiteral(TUVARY_CLI_PATH), arguments, home, limitFileBytes, outputFile);
}

CliRun runCliOnFullDisk(const QStringList &arguments, const QString &home, const QString &fullFolder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()) {
        CliRun unavailable;
        unavailable.exitCode = fullDiskUnavailable;
        return unavailable;
    }
    // A user and mount namespace of its own, where no privilege is needed to
    // mount a small file system; a file fills it.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit %1; head -c 1M /dev/zero > \"$1/.fill\" 2>/dev/null; "
        "shift; exec \"$@\"")
                               .arg(fullDiskUnavailable);
    // After the script, "sh" fills $0 and the folder $1; once the script has shifted the folder
    // away, "$@" is tuvary-cli with its arguments.
    CliRun run = runProgram(QStringLiteral("unshare"),
                            QStringList{"--user", "--map-root-user", "--mount", "sh", "-c", script, "sh", fullFolder,
                                        QStringLiteral(TUVARY_CLI_PATH)}
                                + arguments,
                            home, 0, QString());
    // When unshare itself is refused the script never runs, so its status 97 cannot come back; the
    // prefix of the error line tells that case from a failure of tuvary-cli.
    if (!run.errLines.isEmpty() && run.errLines.first().startsWith(QLatin1String("unshare:")))
        run.exitCode = fullDiskUnavailable;
    return run;
}
