#pragma once

#include "data/DataViewBuffer.h"

#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <map>

class Connection;
class QPagedPaintDevice;
class QPaintDevice;
class QTextDocument;

// The written agreement: one document for every row retrieved (the producer
// joined to its agency, that agency's company and its county), with the
// fields that are set before printing (`t_yield_t`, `rate_t`, `month_t`,
// `dat_t`, `year_t`) the same on every copy.
class d_writen_agre_prod
{
public:
    d_writen_agre_prod();
    ~d_writen_agre_prod();

    void settransobject(Connection &connection);

    // Retrieves by the whole producer key. Gives the number of copies, or -1
    // after a database error (reported like every retrieval).
    long retrieve(const QString &prod_ssn, const QString &prod_state, const QString &prod_county);
    long rowcount() const { return m_rows.rowcount(); }

    // After a retrieval that found no row: which of the producer, its agency,
    // the agency's company or its county is missing, as a sentence; empty when
    // the last retrieval found rows or nothing can be said.
    QString missingParticulars();

    // Sets one of the fields set before printing; false for any other name.
    bool setField(const QString &name, const QString &text);
    // A column, computed field or set field of one row, as the document
    // prints it (the telephone through its pattern).
    QString fieldText(long row, const QString &name) const;

    // Letter paper, narrow margins.
    static QPageLayout pageLayout();
    // Lays out every copy on a page of its own, under the page header.
    void print(QPagedPaintDevice &device) const;

private:
    void writeCopy(QTextDocument &document, long row, const QPaintDevice &device) const;

    DataViewBuffer m_rows;
    QStringList m_arguments;
    std::map<QString, QString> m_setFields;
};
