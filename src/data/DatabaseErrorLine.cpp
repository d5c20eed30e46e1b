/*
 * Flattens a database error to one line, the driver's own code and text being handed on to the
 * overload that formats them.
 */
#include "data/DatabaseErrorLine.h"

#include <QSqlError>
#include <QStringList>

QString databaseErrorLine(const QString &code, const QString &text)
{
    QString first;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Overwritten on each pass, so a text of blank lines ends as an empty message.
        first = line.simplified();
        if (!first.isEmpty())
            break;
    }
    return QStringLiteral("DB Error Code: %1 DB Error Message: %2")
        .arg(code.isEmpty() ? QStringLiteral("-1") : code, first);
}

QString databaseErrorLine(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText();
    return databaseErrorLine(error.nativeErrorCode(), text);
}
