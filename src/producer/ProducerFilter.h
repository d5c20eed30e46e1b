#pragma once

#include <QString>
#include <QStringView>

#include <vector>

class DataViewBuffer;

// What the operator's filter line is compared with: for every row of the
// producer list, its first and last name, company name, SSN or tax id and
// county name, case-folded once into one text, so that narrowing a list of a
// hundred thousand producers at each keystroke costs one search per row.
class ProducerFilter
{
public:
    // Reads every row of the list; called after each retrieval, before any filter.
    void index(const DataViewBuffer &list);

    // The typed text as rows are compared with it; empty keeps every row.
    static QString needle(const QString &typed);
    // Whether row `row` (numbered as at index time) contains the needle.
    bool matches(long row, QStringView needle) const;

private:
    QString m_text;
    std::vector<qsizetype> m_starts;
};
