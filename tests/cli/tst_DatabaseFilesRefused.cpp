// Every command that names a file refuses the database's own files: an
// export, PDF or backup written over the database or beside it as its
// journal, or an import or rate file read from it, would break SQLite's
// locks or replace the database.
#include "CliRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class DatabaseFilesRefusedTest : public QObject
{
    Q_OBJECT

private slots:
    void commandsRefuseTheDatabasesFiles_data();
    void commandsRefuseTheDatabasesFiles();
};

namespace {

QByteArray digest(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

} // namespace

void DatabaseFilesRefusedTest::commandsRefuseTheDatabasesFiles_data()
{
    QTest::addColumn<QStringList>("arguments"); // DB stands for the database's path
    QTest::addColumn<int>("exitCode");
    QTest::newRow("export over the database") << QStringList{"export", "producers", "--out", "DB"} << 2;
    QTest::newRow("export as its journal") << QStringList{"export", "history", "--out", "DB-journal"} << 2;
    QTest::newRow("rate sheet over the log")
        << QStringList{"rate", "--all", "--today", "2026-01-05", "--format", "xlsx", "--out", "DB-wal"} << 2;
    QTest::newRow("worksheet PDF over the database")
        << QStringList{"print", "worksheet", "--ssn", "x", "--state", "46", "--county", "017", "--out", "DB"} << 2;
    QTest::newRow("import from the database") << QStringList{"import", "producers", "DB"} << 2;
    QTest::newRow("rate file from the database") << QStringList{"load-rates", "DB"} << 2;
    QTest::newRow("backup as its journal") << QStringList{"backup", "DB-journal"} << 2;
}

void DatabaseFilesRefusedTest::commandsRefuseTheDatabasesFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QTemporaryDir home;
    const QString database = QDir(home.path()).filePath(QStringLiteral("tuvary.db"));
    const QStringList options{QStringLiteral("--database"), database};
    QCOMPARE(runCli(QStringList{"init", "--demo"} + options, home.path()).exitCode, 0);
    const QByteArray before = digest(database);

    for (QString &argument : arguments)
        argument.replace(QLatin1String("DB"), database);
    const CliRun run = runCli(arguments + options, home.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errLines.join('\n').contains(QLatin1String("is a file of the database")),
             qPrintable(run.errLines.join('\n')));
    QCOMPARE(digest(database), before);
    QVERIFY(!QFile::exists(database + QStringLiteral("-journal")));
}

QTEST_MAIN(DatabaseFilesRefusedTest)
#include "tst_DatabaseFilesRefused.moc"
