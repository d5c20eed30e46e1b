/*
 * Reads the connection settings from one section of a profile file and copies them onto a
 * Connection. Failures do not stop fromFile(): it returns settings in every case, with a problem
 * text that stays empty when the file was read and the section found. applyTo() only assigns the
 * three values and opens nothing.
 */
#include "data/DatabaseSettings.h"

#include "data/Connection.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// A profile file: "[Section]" lines and "Key=Value" lines. Values are taken
// verbatim up to the end of the line (a DbParm holds '=', ';' and ',' that a
// general-purpose settings parser would reinterpret). Keys are read without
// regard to case, as profile files always were.
QHash<QString, QString> profileSection(const QString &path, const QString &section, QString *problem)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.exists()) {
        *problem = QStringLiteral("The configuration file %1 does not exist.").arg(path);
        return values;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *problem = QStringLiteral("The configuration file %1 cannot be read: %2.").arg(path, file.errorString());
        return values;
    }
    bool sectionFound = false;
    QTextStream in(&file);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Blanks inside the brackets and case are ignored, so "[ database ]" matches
            // "Database". A section that appears twice is read as one.
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            sectionFound = sectionFound || inSection;
            continue;
        }
        if (!inSection || line.startsWith(QLatin1Char(';')))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        // Only the first '=' divides the line: "DbParm=A='x=y'" gives the key "dbparm" and the
        // value "A='x=y'". A line with no '=' or with nothing before it is skipped.
        if (equals > 0) {
            const QString key = line.left(equals).trimmed().toLower();
            // The first occurrence of a key wins; later ones are ignored.
            if (!values.contains(key))
                values.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    if (!sectionFound)
        *problem = QStringLiteral("The configuration file %1 has no [%2] section.").arg(path, section);
    return values;
}

} // namespace

QString DatabaseSettings::configurationPath()
{
    // The generic location does not depend on the application's name, so every program calling
    // this gets the same path.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/tuvary/tuvary.ini");
}

DatabaseSettings DatabaseSettings::fromFile(const QString &path)
{
    QString problem;
    const QHash<QString, QString> section = profileSection(path, QStringLiteral("Database"), &problem);
    // Stands in for a key that is absent, also when the file could not be read. A key present
    // without a value keeps its empty text instead.
    const QString missing = QStringLiteral(" ");
    return {section.value(QStringLiteral("dbms"), missing), section.value(QStringLiteral("database"), missing),
            section.value(QStringLiteral("dbparm"), missing), problem};
}

void DatabaseSettings::applyTo(Connection &connection) const
{
    connection.DBMS = dbms;
    connection.Database = database;
    connection.DbParm = dbParm;
}
