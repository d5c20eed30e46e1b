/*
 * Reads three lists into hash sets once, so that later checks need no query. load() has to succeed
 * before the answers mean anything. The sets drop duplicates and have no order, so the lists are
 * sorted at each call.
 */
#include "exchange/ReferenceLists.h"

#include "data/BulkStatement.h"

#include <algorithm>

namespace {

// Keeps the pair "1", "23" apart from "12", "3". Loading and hasCounty() must join with the same
// character.
const QChar pairSeparator = QChar(0x1f);

// The rows of a query of one or two text columns, each as its values joined;
// false when the database failed.
bool readInto(Connection &connection, const QString &sql, bool pairs, QSet<QString> &values)
{
    BulkStatement select(connection, sql);
    if (!select.exec())
        return false;
    while (select.next()) {
        const QString first = select.value(0).toString();
        values.insert(pairs ? first + pairSeparator + select.value(1).toString() : first);
    }
    // next() also ends the loop on an error, so an incomplete list is told from a complete one
    // here.
    return !select.failed();
}

QStringList sorted(const QSet<QString> &values)
{
    QStringList list(values.cbegin(), values.cend());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

bool ReferenceLists::load(Connection &connection)
{
    // The first query that fails stops the rest, which keeps its error on the connection.
    return readInto(connection, QStringLiteral("SELECT state_code, county_code FROM st_cnty"), true, m_counties)
           && readInto(connection, QStringLiteral("SELECT state_abbrev FROM state_abbrev"), false, m_mailingStates)
           && readInto(connection, QStringLiteral("SELECT agency_cd FROM agency_db"), false, m_agencies);
}

bool ReferenceLists::hasCounty(const QString &stateCode, const QString &countyCode) const
{
    return m_counties.contains(stateCode + pairSeparator + countyCode);
}

QStringList ReferenceLists::mailingStates() const
{
    return sorted(m_mailingStates);
}

QStringList ReferenceLists::agencies() const
{
    return sorted(m_agencies);
}
