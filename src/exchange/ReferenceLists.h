#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class Connection;

// What the producer worksheet's drop-downs let a clerk choose: the farming
// state and county as a pair of st_cnty, the mailing state from
// state_abbrev, the agency from agency_db. Read once, for an import of many
// producers.
class ReferenceLists
{
public:
    // False when the database failed (the connection has the error).
    bool load(Connection &connection);

    bool hasCounty(const QString &stateCode, const QString &countyCode) const;
    bool hasMailingState(const QString &abbreviation) const { return m_mailingStates.contains(abbreviation); }
    bool hasAgency(const QString &agencyCode) const { return m_agencies.contains(agencyCode); }
    // In ascending order.
    QStringList mailingStates() const;
    QStringList agencies() const;

private:
    QSet<QString> m_counties;
    QSet<QString> m_mailingStates;
    QSet<QString> m_agencies;
};
