/*
 * Runs a definition's query and turns the result into rows of typed cell values. The constructor
 * rewrites the named arguments once, and each fetch then binds its values by position, inside a
 * savepoint that is rolled back when reading fails. Stored values that cannot be converted do not
 * stop the retrieval; they become null and are noted with the key of their row.
 */
#include "data/RowRetrieval.h"

#include "data/Connection.h"
#include "data/Savepoint.h"
#include "data/ValueConversion.h"

#include <QMetaType>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A retrieval names at most this many rows with stored values that are no numbers.
const qsizetype reportedStoredValues = 20;

// The query with each ":name" argument replaced by a positional marker, and the
// argument positions in the order the markers appear. Quoted text and the
// "::" cast are left alone.
QString positionalQuery(const QString &query, const QStringList &arguments, QList<int> *order, QString *unknown)
{
    QString result;
    result.reserve(query.size());
    // A doubled quote inside a literal flips this twice, so the text after it still counts as
    // quoted.
    bool quoted = false;
    for (int at = 0; at < query.size(); ++at) {
        const QChar c = query.at(at);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // In "::" the first colon is not followed by a letter and the second has a colon before
        // it, so neither starts a name.
        const bool startsName = !quoted && c == QLatin1Char(':') && at + 1 < query.size()
                                && (query.at(at + 1).isLetter() || query.at(at + 1) == QLatin1Char('_'))
                                && (at == 0 || query.at(at - 1) != QLatin1Char(':'));
        if (!startsName) {
            result += c;
            continue;
        }
        int end = at + 1;
        while (end < query.size() && (query.at(end).isLetterOrNumber() || query.at(end) == QLatin1Char('_')))
            ++end;
        const QString name = query.mid(at + 1, end - at - 1);
        const int position = int(arguments.indexOf(name));
        if (position < 0 && unknown->isEmpty())
            *unknown = name;
        // A repeated name gets one entry per marker: "a = :x OR b = :x" with x declared first
        // gives two markers and the order 0, 0.
        order->append(position);
        result += QLatin1Char('?');
        // The loop's own increment then moves on to the character after the name.
        at = end - 1;
    }
    return result;
}

} // namespace

RowRetrieval::RowRetrieval(const DataViewDefinition &definition) : m_definition(definition)
{
    m_sql = positionalQuery(m_definition.query, m_definition.arguments, &m_order, &m_undeclared);
}

bool RowRetrieval::fetch(Connection &connection, const QStringList &arguments)
{
    Savepoint savepoint(connection, Savepoint::Access::Read);
    if (!savepoint.isOpen())
        return false;
    {
        // The statement lives until the rollback: PostgreSQL refuses to free
        // it while the failed transaction awaits its rollback.
        QSqlQuery query = connection.query();
        // The inner block ends the query before the savepoint is released.
        if (!fetchRows(query, connection, arguments)) {
            savepoint.rollback();
            return false;
        }
    }
    if (!savepoint.release())
        return false;
    connection.recordSuccess();
    return true;
}

bool RowRetrieval::fetchRows(QSqlQuery &query, Connection &connection, const QStringList &arguments)
{
    m_rows.clear();
    m_notANumber.clear();
    bool ok = query.prepare(m_sql);
    if (ok) {
        // Values are bound in marker order, not in argument order. A null string is bound as SQL
        // NULL, which matches no row in an "=" comparison, whereas an empty string stays an empty
        // text.
        for (int position : std::as_const(m_order))
            query.addBindValue(arguments.at(position).isNull() ? QVariant(QMetaType::fromType<QString>())
                                                               : QVariant(arguments.at(position)));
        ok = query.exec();
    }
    const qsizetype columnCount = m_definition.columns.size();
    // Values are read by position below, so a differing count would put them under the wrong
    // columns.
    if (ok && query.record().count() != columnCount) {
        connection.recordError(QStringLiteral("-1"),
                               QStringLiteral("the query gives %1 columns, the definition names %2")
                                   .arg(query.record().count())
                                   .arg(columnCount));
        return false;
    }
    while (ok && query.next()) {
        std::vector<CellValue> values;
        values.reserve(size_t(columnCount));
        QStringList unreadable;
        for (int i = 0; i < columnCount; ++i) {
            const DataViewColumn &column = m_definition.columns.at(i);
            const QVariant stored = query.value(i);
            values.push_back(ValueConversion::fetched(column, stored));
            // A value present in the database but null after conversion could not be read as the
            // column's type.
            if (!stored.isNull() && values.back().isNull())
                unreadable << QStringLiteral("%1 holds \"%2\"").arg(column.name, stored.toString());
        }
        // Past the limit rows are still kept, just not named. The key text must be made before the
        // values are moved away below.
        if (!unreadable.isEmpty() && m_notANumber.size() < reportedStoredValues)
            m_notANumber << QStringLiteral("%1: %2").arg(keyText(values), unreadable.join(QStringLiteral(", ")));
        m_rows.push_back(std::move(values));
    }
    // next() returns false at the end of the rows and on an error alike; lastError() tells them
    // apart. Rows read before the error remain in m_rows, so they count only when true is
    // returned.
    if (!ok || query.lastError().isValid()) {
        connection.recordError(query.lastError());
        return false;
    }
    return true;
}

QString RowRetrieval::keyText(const std::vector<CellValue> &values) const
{
    // Gives text such as "state_code 46, county_code 017"; a key column that the definition does
    // not select is left out.
    QStringList key;
    for (const QString &name : m_definition.keyColumns) {
        const int index = m_definition.columnIndex(name);
        if (index >= 0)
            key << QStringLiteral("%1 %2").arg(name, values[size_t(index)].toText());
    }
    return key.join(QStringLiteral(", "));
}
