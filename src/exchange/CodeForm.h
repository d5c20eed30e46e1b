#pragma once

#include "exchange/ExchangeTable.h"

#include <QString>

// The codes the worksheet writes with leading zeros: a state code of 2 digits,
// a county code and a crop code of 3 ("017", "041") and a zip code of 5. A
// spreadsheet that opens such a file reads them as numbers and saves 17 and
// 41; taken back, they are padded to their form again.
class CodeForm
{
public:
    // The form of the table's column; a column of no code pads nothing.
    CodeForm(ExchangeTable::Kind kind, const QString &column);

    // The value with leading zeros up to the form's digits when it is all
    // digits and within the lengths a spreadsheet leaves; otherwise as it is.
    QString padded(const QString &typed) const;

private:
    int m_digits = 0;
    // The shortest value padded: a zip code of 1 or 2 digits is no zip code
    // that lost its zeros.
    int m_shortest = 1;
};
