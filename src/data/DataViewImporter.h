#pragma once

#include "data/CellValue.h"

#include <QList>
#include <QString>

#include <functional>

// Reads the records of a file for DataViewBuffer::importfile. The data layer
// knows no file format; the reference-data code supplies the dBase reader
// through this interface and installs it on the buffer that imports.
class DataViewImporter
{
public:
    virtual ~DataViewImporter() = default;

    // Hands every record of the file at `path` to `record`, its fields in file
    // order, until the records end or `record` returns false. Returns false,
    // with `error` naming what is wrong, when the file cannot be read.
    virtual bool readRecords(const QString &path, const std::function<bool(const QList<CellValue> &record)> &record,
                             QString *error) = 0;
};
