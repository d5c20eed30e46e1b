#pragma once

#include "shell/Sheet.h"

#include <memory>

class DataViewBuffer;
class DataViewWidget;

// Every agency, one block each, as a sheet with row commands: insert,
// delete and save. The company code of an agency is never typed: the window
// gives every agency without one the code of the company.
class w_agency_info : public Sheet
{
    Q_OBJECT

public:
    w_agency_info(Connection &sqlca, SheetHost *host, QWidget *parent = nullptr);
    ~w_agency_info() override;

    QString windowClass() const override { return QStringLiteral("w_agency_info"); }
    QString menuName() const override { return QStringLiteral("m_agency_sheet"); }
    QSize sizeHint() const override;

    DataViewBuffer &buffer() const { return *m_buffer; }
    DataViewWidget *control() const { return dw_agency_info; }

public slots:
    // Appends an agency carrying the company code, the cursor in its name.
    void ue_insertrow();
    // Removes the current agency (from the database at the next save).
    void ue_deleterow();
    // Writes the form and commits; a failed save keeps the rows on screen.
    void ue_save();

private:
    void fillMissingCompanyCodes();

    std::unique_ptr<DataViewBuffer> m_buffer;
    DataViewWidget *dw_agency_info = nullptr;
};
