#pragma once

#include <QString>

// A producer's key: the identification number, the farming state and county.
struct ProducerKey
{
    QString ssn_taxid;
    QString state_code;
    QString county_code;
};
