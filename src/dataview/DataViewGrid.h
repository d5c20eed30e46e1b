#pragma once

#include "dataview/DataViewWidget.h"

class DataViewModel;
class DataViewSummaryLine;
class DataViewTableView;
class DataViewTextBand;

// A data view grid: the captions once as column headings, one line per row,
// the summary line (totals under their columns) below the rows and the
// footer captions under it. Any definition can be shown this way.
class DataViewGrid : public DataViewWidget
{
    Q_OBJECT

public:
    explicit DataViewGrid(DataViewBuffer &buffer, QWidget *parent = nullptr);

    DataViewTableView *tableView() const { return m_table; }
    // Null when the definition has no totals and no summary captions.
    DataViewSummaryLine *summaryLine() const { return m_summary; }
    DataViewTextBand *footer() const { return m_footer; }

    bool acceptText() override;
    QWidget *activeEditor() const override;
    QWidget *rowArea() const override;
    QRect fieldRect(long row, const QString &field) const override;

private:
    DataViewModel *m_model;
    DataViewTableView *m_table;
    DataViewSummaryLine *m_summary = nullptr;
    DataViewTextBand *m_footer;
};
