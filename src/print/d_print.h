#pragma once

#include "data/DataViewBuffer.h"

#include <QPageLayout>
#include <QString>

#include <map>

class Connection;
class QPagedPaintDevice;

// The worksheet printout: the producer block (d_print_producer_info), the
// history table with its totals (d_print_farm_info) and three result lines,
// read from the database by the producer key, not from a worksheet's views.
class d_print
{
public:
    d_print();

    void settransobject(Connection &connection);

    // Retrieves the producer and the history rows with the three arguments.
    // Gives the number of history rows, or -1 after a database error (reported
    // like every retrieval).
    long retrieve(const QString &ssn_taxid, const QString &state_cd, const QString &county_cd);

    // The result lines `t_yield_t`, `rate_t` and `aph_t`, by name.
    QString text(const QString &name) const;
    bool setText(const QString &name, const QString &text);

    const DataViewBuffer &producerInfo() const { return m_producer; }
    const DataViewBuffer &farmInfo() const { return m_farm; }

    // Letter paper, half-inch margins.
    static QPageLayout pageLayout();
    // Lays the printout out on the device's pages as they are set up; the
    // history table runs on to further pages under a repeated heading.
    void print(QPagedPaintDevice &device) const;

private:
    DataViewBuffer m_producer;
    DataViewBuffer m_farm;
    std::map<QString, QString> m_texts;
};
