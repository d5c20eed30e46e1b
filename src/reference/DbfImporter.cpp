/*
 * Feeds the records of a dBase file to a callback until the table ends, the callback returns false
 * or the reader fails.
 */
#include "reference/DbfImporter.h"

#include "reference/DbfReader.h"

bool DbfImporter::readRecords(const QString &path, const std::function<bool(const QList<CellValue> &record)> &record,
                              QString *error)
{
    DbfReader reader;
    if (!reader.open(path)) {
        *error = reader.error();
        return false;
    }
    QList<CellValue> values;
    for (;;) {
        switch (reader.next(&values)) {
        case DbfReader::Next::Record:
            // A callback that stops early is no failure: the result is true and `error` stays
            // untouched.
            if (!record(values))
                return true;
            break;
        case DbfReader::Next::End:
            return true;
        case DbfReader::Next::Failed:
            *error = reader.error();
            return false;
        }
    }
}
