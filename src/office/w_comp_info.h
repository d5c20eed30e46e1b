#pragma once

#include "shell/Sheet.h"

class dw_company_info;

// The stored company row, shown and edited as a sheet; its one command is
// save. No row can be added here: the company is entered once, in the
// first-run window.
class w_comp_info : public Sheet
{
    Q_OBJECT

public:
    w_comp_info(Connection &sqlca, SheetHost *host, QWidget *parent = nullptr);

    QString windowClass() const override { return QStringLiteral("w_comp_info"); }
    QString menuName() const override { return QStringLiteral("m_company_sheet"); }
    QSize sizeHint() const override;

    dw_company_info *form() const { return m_form; }

public slots:
    // Writes the form and commits; a failed save keeps the edits on screen.
    void ue_save();

private:
    dw_company_info *m_form;
};
