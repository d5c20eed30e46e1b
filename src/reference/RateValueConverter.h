#pragma once

#include "DataViewBuffer.h"

#include <QHash>
#include <QString>

#include <vector>

// Converts the values of a rate file to the column types of the rate table
// as the loader's buffer stores them, each distinct number of a column once: a
// rate file repeats its years, coverages and yield bands on row after row.
// Numbers already in the form the column stores skip the conversion. Decimals
// come back as their exact text, which is how they are bound.
class RateValueConverter
{
public:
    explicit RateValueConverter(const DataViewBuffer &buffer);

    DataViewBuffer::ItemResult convert(int column, const CellValue &value, CellValue *stored);

private:
    struct Known
    {
        QHash<QString, CellValue> values;
        QString lastText;
        CellValue lastStored;
    };

    const DataViewBuffer &m_buffer;
    std::vector<Known> m_known;
};
