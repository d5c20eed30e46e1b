#pragma once

#include "exchange/ExchangeTable.h"
#include "exchange/ImportReport.h"
#include "exchange/TextEncoding.h"

class Connection;

// Takes the rows of a CSV file into the producers or the crop histories. The
// header line names the table's columns, in any order and any case; every
// value is stored as if the operator typed it into the worksheet (the column's
// type, width and places, its validation rule, its edit mask), and a missing
// crop code is "041". Codes a spreadsheet turned into numbers get their
// leading zeros back, and in a semicolon-separated file a number may have a
// decimal comma. A producer's farming county, mailing state and agency must be
// ones the worksheet's lists offer. A history row needs its producer in
// producer_info; a row whose key is taken already is refused unless replacing
// is asked for. All or nothing: the rows are written under one savepoint as
// the file is read, and committed only when every line is good; the first bad
// line undoes them, and the file is then read again to report every bad line.
class CsvImport
{
public:
    // The bad lines whose problems a report names.
    static constexpr long reportedBadLines = 100;

    CsvImport(Connection &connection, const ExchangeTable &table);

    // Rows whose key exists already replace the stored row.
    void setReplace(bool replace) { m_replace = replace; }
    // Check every line and report, writing nothing.
    void setDryRun(bool dryRun) { m_dryRun = dryRun; }
    // The file's encoding; UTF-8 unless told.
    void setEncoding(TextEncoding encoding) { m_encoding = encoding; }

    ImportReport run(const QString &path);

private:
    // Checks every line of the file and writes nothing.
    ImportReport check(const QString &path);

    Connection &m_connection;
    ExchangeTable m_table;
    bool m_replace = false;
    bool m_dryRun = false;
    TextEncoding m_encoding = TextEncoding::Utf8;
};
