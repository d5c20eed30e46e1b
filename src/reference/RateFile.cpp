/*
 * Names the default place of the rate file and lays out its fields, whose order matters because a
 * load matches them to the table's columns by position.
 */
#include "reference/RateFile.h"

#include <QStandardPaths>

QString RateFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/tuvary/currates.dbf");
}

QList<DbfReader::Field> RateFile::fields()
{
    // A width counts the decimal point too: COVERAGE, 5 with 2 places, goes up to 99.99.
    return {{QStringLiteral("STATE_CD"), 'C', 2, 0},  {QStringLiteral("COUNTY_CD"), 'C', 3, 0},
            {QStringLiteral("YEAR"), 'N', 4, 0},      {QStringLiteral("TYPE_CD"), 'C', 3, 0},
            {QStringLiteral("PRACT_CD"), 'C', 3, 0},  {QStringLiteral("COVERAGE"), 'N', 5, 2},
            {QStringLiteral("R_SPAN"), 'C', 3, 0},    {QStringLiteral("LOW_APH"), 'N', 10, 3},
            {QStringLiteral("HIGH_APH"), 'N', 10, 3}, {QStringLiteral("RATE"), 'N', 10, 3}};
}
