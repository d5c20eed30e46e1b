#pragma once

#include "reference/DbfReader.h"

#include <QList>
#include <QString>

// The yearly county rate file: a dBase table whose ten fields are read by
// position, in the column order of the rate table.
namespace RateFile {

// currates.dbf in the program folder (~/.local/share/tuvary on Linux).
QString defaultPath();

// The fields a rate file is written with: state code, county code, year,
// type code, practice code, coverage, rate span, low and high APH, rate.
QList<DbfReader::Field> fields();

} // namespace RateFile
