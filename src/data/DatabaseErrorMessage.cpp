/*
 * Turns a database error into text for the operator. The connection overload gathers facts from
 * the last error, the rows being written and the file system, and passes them to the facts
 * overload, which does the wording without touching a database or a disk. That one looks first for
 * an unwritable database, then for a duplicate key, and puts the database's own code and text last
 * in either case. An error that fits neither gets only that last part.
 */
#include "data/DatabaseErrorMessage.h"

#include "data/DataViewBuffer.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// SQLite's primary result codes (the low byte of an extended code).
const int sqliteReadOnly = 8;
const int sqliteIoError = 10;
const int sqliteCantOpen = 14;
const int sqliteConstraint = 19;

int sqlitePrimary(const QString &code)
{
    // Extended codes keep the primary code in the low byte: 2067 & 0xff is 19, a constraint
    // failure. A code that is not a number becomes 0, which matches none of the constants above.
    return code.toInt() & 0xff;
}

bool isDuplicateKey(const DatabaseErrorFacts &facts)
{
    switch (facts.engine) {
    case Connection::Engine::SQLite:
        // The constraint code also covers NOT NULL, CHECK and foreign key failures, so the message
        // text has to confirm that a key was repeated.
        return sqlitePrimary(facts.code) == sqliteConstraint
               && facts.text.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive);
    case Connection::Engine::PostgreSQL:
        // The SQLSTATE for a unique violation; PostgreSQL messages may be translated, so the code
        // is compared and not the text.
        return facts.code == QLatin1String("23505");
    case Connection::Engine::Unknown:
        break;
    }
    return false;
}

QString duplicateSentence(const DatabaseErrorFacts &facts)
{
    // The repeated key is found by comparing the rows in the buffer. When the clash is with a row
    // already stored, none is found and the wording has to do without it.
    const bool known = !facts.repeatedKey.isEmpty();
    if (facts.table == QLatin1String("farm_info")) {
        return known ? QStringLiteral("The crop year %1 appears twice for this producer: change or delete one of "
                                      "the two rows.")
                           .arg(facts.repeatedKey)
                     : QStringLiteral("A crop year appears twice for this producer: change or delete one of the "
                                      "two rows.");
    }
    if (facts.table == QLatin1String("producer_info")) {
        return known ? QStringLiteral("A producer with SSN or Tax ID %1 in this farming state and county is already "
                                      "in the database.")
                           .arg(facts.repeatedKey)
                     : QStringLiteral("This producer (SSN or Tax ID, farming state and county) is already in the "
                                      "database.");
    }
    return QStringLiteral("A row with the same key is already in table %1.").arg(facts.table);
}

// The sentence for a database that cannot be written, empty when the file
// and folder can be written (the error then has another cause).
QString readOnlySentence(const DatabaseErrorFacts &facts)
{
    if (facts.engine == Connection::Engine::PostgreSQL) {
        return facts.code == QLatin1String("25006")
                   ? QStringLiteral("The database server accepts no changes at present (it is read-only).")
                   : QString();
    }
    if (facts.engine != Connection::Engine::SQLite || facts.databaseFile.isEmpty())
        return {};
    const int primary = sqlitePrimary(facts.code);
    // The writable flags are considered only after an error that an unwritable place can cause;
    // otherwise a read-only folder would be blamed for, say, a constraint failure.
    if (primary != sqliteReadOnly && primary != sqliteIoError && primary != sqliteCantOpen)
        return {};
    const QString file = QDir::toNativeSeparators(facts.databaseFile);
    // The file is tested before the folder, so when neither can be written the file is the one
    // named.
    if (!facts.fileWritable)
        return QStringLiteral("The database file %1 is read-only: changes cannot be saved until it may be written "
                              "again.")
            .arg(file);
    if (!facts.folderWritable)
        return QStringLiteral("The folder %1 of the database is read-only: changes cannot be saved until it may be "
                              "written again (the database keeps its journal beside the file).")
            .arg(QDir::toNativeSeparators(QFileInfo(facts.databaseFile).absolutePath()));
    return {};
}

QString keyText(const DataViewBuffer &rows, long row, const QString &column)
{
    return rows.getitemstring(row, column).trimmed();
}

// The first key that two of the rows share, in the column that tells them
// apart for the clerk.
QString repeatedKey(const DataViewBuffer &rows)
{
    const QString &table = rows.definition().updateTable;
    // This column is only what the message shows; the comparison below uses the whole key. A
    // definition without key columns gives an empty name here and ends the search.
    const QString column = table == QLatin1String("farm_info") ? QStringLiteral("year") : rows.definition().keyColumns.value(0);
    if (column.isEmpty())
        return {};
    QSet<QString> seen;
    for (long row = 1; row <= rows.rowcount(); ++row) {
        QString key;
        // The separator keeps the parts apart: "1" and "23" would otherwise join to the same text
        // as "12" and "3". Parts are trimmed, so keys differing only in padding at the ends count
        // as equal.
        for (const QString &part : rows.definition().keyColumns)
            key += keyText(rows, row, part) + QLatin1Char('\x1f');
        // The later row of the pair is the one reported, and the search stops at the first pair.
        if (seen.contains(key))
            return keyText(rows, row, column);
        seen.insert(key);
    }
    return {};
}

} // namespace

QString databaseErrorDetail(const DatabaseErrorFacts &facts)
{
    QString sentence = readOnlySentence(facts);
    if (sentence.isEmpty() && isDuplicateKey(facts))
        sentence = duplicateSentence(facts);
    const QString code = facts.code.isEmpty() ? QStringLiteral("-1") : facts.code;
    // Both values go into one arg() call, which replaces the markers in a single pass, so a "%1"
    // inside the database's text stays as it is.
    const QString database = QStringLiteral("Database error %1: %2").arg(code, facts.text);
    return sentence.isEmpty() ? QStringLiteral("\n\n") + database : QStringLiteral("\n\n%1\n%2").arg(sentence, database);
}

QString databaseErrorDetail(const Connection &connection, const DataViewBuffer *writing)
{
    DatabaseErrorFacts facts;
    facts.engine = connection.engine();
    facts.code = connection.dbErrorCode();
    facts.text = connection.dbErrorText();
    if (writing) {
        facts.table = writing->definition().updateTable;
        facts.repeatedKey = repeatedKey(*writing);
    }
    if (facts.engine == Connection::Engine::SQLite && !connection.Database.isEmpty()) {
        const QFileInfo file(connection.Database);
        facts.databaseFile = file.absoluteFilePath();
        // isWritable() is false for a file that does not exist. Counting a missing file as
        // writable leaves the folder to be examined as the cause.
        facts.fileWritable = !file.exists() || file.isWritable();
        facts.folderWritable = QFileInfo(file.absolutePath()).isWritable();
    }
    return databaseErrorDetail(facts);
}
