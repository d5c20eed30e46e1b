#include "CliRun.h"

#include <QProcess>

#include <csignal>
#include <sys/resource.h>

QStringList connectionOptions(const QString &dbms, const QString &database, const QString &dbParm)
{
    QStringList options{QStringLiteral("--dbms"), dbms, QStringLiteral("--database"), database};
    if (!dbParm.isEmpty())
        options << QStringLiteral("--dbparm") << dbParm;
    return options;
}

CliRun runCli(const QStringList &arguments, const QString &home, qint64 limitFileBytes, const QString &outputFile)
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
        process.setChildProcessModifier([limitFileBytes]() {
            const rlimit limit{rlim_t(limitFileBytes), rlim_t(limitFileBytes)};
            setrlimit(RLIMIT_FSIZE, &limit);
            // A write past the limit then fails with an error instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
        });
    }
    process.start(QStringLiteral(TUVARY_CLI_PATH), arguments);
    CliRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.outLines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errLines = QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}
