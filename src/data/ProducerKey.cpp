/*
 * Puts a producer's key into words, in one of four fixed spellings chosen by the caller.
 */
#include "data/ProducerKey.h"

#include <QStringList>

namespace {

// Joins only the parts present, so a key with just state 46 gives "state 46" without a stray
// comma.
QString titleOf(const ProducerKey &key)
{
    QStringList parts;
    if (!key.ssn_taxid.isEmpty())
        parts << QStringLiteral("SSN or tax ID ") + key.ssn_taxid;
    if (!key.state_code.isEmpty())
        parts << QStringLiteral("state ") + key.state_code;
    if (!key.county_code.isEmpty())
        parts << QStringLiteral("county ") + key.county_code;
    return parts.join(QStringLiteral(", "));
}

} // namespace

QString describeProducerKey(const ProducerKey &key, KeyWording wording)
{
    switch (wording) {
    case KeyWording::Title:
        return titleOf(key);
    case KeyWording::Subject:
        // The three-argument arg() replaces all markers in one pass, so a "%2" inside a value
        // stays as it is.
        return QStringLiteral("SSN or tax id %1, state %2, county %3")
            .arg(key.ssn_taxid, key.state_code, key.county_code);
    case KeyWording::Caption:
        return QStringLiteral("SSN or Tax ID %1, state %2, county %3")
            .arg(key.ssn_taxid, key.state_code, key.county_code);
    case KeyWording::Columns:
        // Leaves the switch for the return below, which ends every path with a text.
        break;
    }
    return QStringLiteral("ssn_taxid \"%1\", state code \"%2\" and county code \"%3\"")
        .arg(key.ssn_taxid, key.state_code, key.county_code);
}
