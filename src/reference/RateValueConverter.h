#pragma once

#include "data/CellValue.h"
#include "data/DataViewDefinition.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// Converts the values of a rate file to the column types of the rate table
// as ValueConversion::stored() does, each distinct number of a column once: a
// rate file repeats its years, coverages and yield bands on row after row.
// Numbers already in the form the column stores skip the conversion. Decimals
// come back as their exact text, which is how they are bound.
class RateValueConverter
{
public:
    explicit RateValueConverter(const DataViewDefinition &definition);

    // Why the value does not fit the column (numbered from 0), or nothing. A
    // value stored as it stands is moved over, so that a file's fresh strings
    // are not shared between the record and the row.
    std::optional<QString> convert(int column, CellValue &&value, CellValue *stored);

private:
    struct Known
    {
        QHash<QString, CellValue> values;
        QString lastText;
        CellValue lastStored;
    };

    const DataViewDefinition &m_definition;
    std::vector<Known> m_known;
};
