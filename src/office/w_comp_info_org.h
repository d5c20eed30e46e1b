#pragma once

#include <QWidget>

class Connection;
class QPushButton;
class dw_company_info;

// The first-run entry of the company: a window of its own over the frame,
// opened with one empty row and the cursor in the company name. Save writes
// the row, commits and closes the window; a save that fails leaves it open
// with the operator's entries, ready to be saved again.
class w_comp_info_org : public QWidget
{
    Q_OBJECT

public:
    w_comp_info_org(Connection &sqlca, QWidget *parent = nullptr);

    dw_company_info *form() const { return m_form; }
    QPushButton *saveButton() const { return cb_save; }

public slots:
    void ue_save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    dw_company_info *m_form;
    QPushButton *cb_save;
    bool m_placed = false;
};
