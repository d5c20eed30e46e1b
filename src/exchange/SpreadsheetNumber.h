#pragma once

#include <QString>

// A number as a spreadsheet program writes it into a CSV file. Where the comma
// is the decimal point (German or French settings) spreadsheets separate the
// fields by semicolons and write "1234,56": in such a file a single decimal
// comma stands for the point. Thousands separators ("1.234,56", "1,234.56",
// "1 234,56", "1'234") are never taken, since the same text means another
// number under other settings; nor is a comma in a comma-separated file.
namespace SpreadsheetNumber {

struct Reading
{
    QString text;    // the number with a decimal point, for the column's own check
    QString refusal; // why the text cannot be taken as a number; empty when it can
};

Reading read(const QString &typed, bool decimalComma);

} // namespace SpreadsheetNumber
