#pragma once

#include "dataview/DataViewWidget.h"

class DataViewFormView;
class DataViewModel;
class DataViewTextBand;

// A data view form: one block of captions and fields per row, rows following
// each other, drawn virtually so any number of rows scrolls smoothly; the
// header and footer captions of the layout above and below.
class DataViewForm : public DataViewWidget
{
    Q_OBJECT

public:
    explicit DataViewForm(DataViewBuffer &buffer, QWidget *parent = nullptr);

    DataViewFormView *formView() const { return m_view; }

    bool acceptText() override;
    QWidget *activeEditor() const override;
    QWidget *rowArea() const override;
    QRect fieldRect(long row, const QString &field) const override;

private:
    DataViewModel *m_model;
    DataViewFormView *m_view;
};
