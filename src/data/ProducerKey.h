#pragma once

#include <QString>

// A producer's key: the identification number, the farming state and county.
struct ProducerKey
{
    QString ssn_taxid;
    QString state_code;
    QString county_code;
};

// The ways a text puts a producer's key in words. Each text keeps the
// spelling its readers have always seen.
enum class KeyWording {
    Title,   // SSN or tax ID 123-45-6789, state 46, county 017: a calculation's title
    Subject, // SSN or tax id 123-45-6789, state 46, county 017: a worksheet's conflict messages
    Caption, // SSN or Tax ID 123-45-6789, state 46, county 017: the header field's caption
    Columns, // ssn_taxid "123-45-6789", state code "46" and county code "017": by the column names
};

// The key in words. The title names only the parts that are given, and is
// empty for a key without any; the other wordings name every part, an empty
// one included.
QString describeProducerKey(const ProducerKey &key, KeyWording wording);
