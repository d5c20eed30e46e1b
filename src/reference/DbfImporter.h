#pragma once

#include "data/DataViewImporter.h"

// The dBase reader as the file reader of DataViewBuffer::importfile: every
// record that is not deleted, its fields in file order.
class DbfImporter : public DataViewImporter
{
public:
    bool readRecords(const QString &path, const std::function<bool(const QList<CellValue> &record)> &record,
                     QString *error) override;
};
