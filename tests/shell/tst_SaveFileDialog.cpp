// The dialog that names a file to write, shown on the folder that holds the
// database while the program has the database open: it must never open the
// database's files, or SQLite's locks are gone and another program removes
// the write-ahead log the program is writing.
#include "data/Connection.h"
#include "data/DatabaseFiles.h"
#include "shell/SaveFileDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class SaveFileDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void listingTheDatabaseFolderLeavesSqliteLocksAlone();
    void databaseFilesAreRecognised_data();
    void databaseFilesAreRecognised();
    void startsInTheDocumentsFolderWithTheSuggestedName();
};

namespace {

QString sqliteShell(const QString &database, const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {database, sql});
    if (!shell.waitForFinished(20000) || shell.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: ") + QString::fromLocal8Bit(shell.readAllStandardError());
    return QString::fromLocal8Bit(shell.readAllStandardOutput()).trimmed();
}

bool insertAndCommit(Connection &connection, int value)
{
    if (!connection.beginWrite())
        return false;
    QSqlQuery insert(connection.database());
    return insert.exec(QStringLiteral("INSERT INTO t VALUES (%1)").arg(value)) && connection.commit();
}

} // namespace

void SaveFileDialogTest::listingTheDatabaseFolderLeavesSqliteLocksAlone()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString database = folder.filePath(QStringLiteral("tuvary.db"));
    QCOMPARE(sqliteShell(database, QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE t (x INTEGER);")),
             QStringLiteral("wal"));
    Connection program;
    program.DBMS = QStringLiteral("SQLite");
    program.Database = database;
    QCOMPARE(program.connect(), 0);
    QVERIFY(insertAndCommit(program, 1));
    QVERIFY(QFile::exists(database + QStringLiteral("-wal")));

    // The dialog lists the folder with the icon and type of every file.
    std::unique_ptr<QFileDialog> dialog(makeSaveFileDialog(nullptr, QStringLiteral("Save as PDF"),
                                                           QStringLiteral("worksheet.pdf"),
                                                           QStringLiteral("PDF files (*.pdf)")));
    dialog->setDirectory(folder.path());
    // The clerk looks at every file, as the filter "All files" shows them.
    dialog->setNameFilters({QStringLiteral("PDF files (*.pdf)"), QStringLiteral("All files (*)")});
    dialog->selectNameFilter(QStringLiteral("All files (*)"));
    dialog->show();
    auto *model = dialog->findChild<QFileSystemModel *>();
    QVERIFY(model);
    const QModelIndex root = model->index(folder.path());
    QTRY_COMPARE(model->rowCount(root), 3);
    for (int row = 0; row < model->rowCount(root); ++row) {
        model->data(model->index(row, 0, root), Qt::DecorationRole);
        model->data(model->index(row, 2, root), Qt::DisplayRole);
    }
    QTest::qWait(300); // the model's own thread finishes its look at the files
    dialog->close();

    // Another program writes, checkpoints and ends; it must see that the
    // program still has the database open and leave the log in place.
    QCOMPARE(sqliteShell(database, QStringLiteral("INSERT INTO t VALUES (2); PRAGMA wal_checkpoint(TRUNCATE);"))
                 .section(QLatin1Char('|'), 0, 0),
             QStringLiteral("0"));
    QVERIFY(QFile::exists(database + QStringLiteral("-wal")));
    // The program saves, and a third program sees the save.
    QVERIFY2(insertAndCommit(program, 3), qPrintable(program.dbErrorText()));
    QCOMPARE(sqliteShell(database, QStringLiteral("SELECT group_concat(x) FROM t ORDER BY x;")), QStringLiteral("1,2,3"));
}

void SaveFileDialogTest::databaseFilesAreRecognised_data()
{
    QTest::addColumn<QString>("name"); // in the database's folder; "@link" a hard link to it
    QTest::addColumn<bool>("isDatabase");
    QTest::newRow("the database") << "tuvary.db" << true;
    QTest::newRow("its log") << "tuvary.db-wal" << true;
    QTest::newRow("its shared memory") << "tuvary.db-shm" << true;
    QTest::newRow("a journal not there yet") << "tuvary.db-journal" << true;
    QTest::newRow("the same path written otherwise") << "./sub/../tuvary.db" << true;
    QTest::newRow("another name for the same file") << "@link" << true;
    QTest::newRow("a printout beside it") << "tuvary.db.pdf" << false;
    QTest::newRow("another database") << "other.db" << false;
}

void SaveFileDialogTest::databaseFilesAreRecognised()
{
    QFETCH(QString, name);
    QFETCH(bool, isDatabase);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    const QString database = folder.filePath(QStringLiteral("tuvary.db"));
    QCOMPARE(sqliteShell(database, QStringLiteral("CREATE TABLE t (x INTEGER);")), QString());
    Connection program;
    program.DBMS = QStringLiteral("SQLite");
    program.Database = database;
    QCOMPARE(program.connect(), 0);
    QString path = folder.filePath(name);
    if (name == QLatin1String("@link")) {
        path = folder.filePath(QStringLiteral("linked.db"));
        QCOMPARE(::link(QFile::encodeName(database).constData(), QFile::encodeName(path).constData()), 0);
    }
    QCOMPARE(isDatabaseFile(program, path), isDatabase);
}

void SaveFileDialogTest::startsInTheDocumentsFolderWithTheSuggestedName()
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    std::unique_ptr<QFileDialog> dialog(makeSaveFileDialog(nullptr, QStringLiteral("Save as PDF"),
                                                           QStringLiteral("agreement.pdf"),
                                                           QStringLiteral("PDF files (*.pdf)")));
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(home.filePath("Documents")).canonicalPath());
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
}

QTEST_MAIN(SaveFileDialogTest)
#include "tst_SaveFileDialog.moc"
