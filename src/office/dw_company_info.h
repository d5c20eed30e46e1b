#pragma once

#include <QWidget>

#include <memory>

class Connection;
class DataViewBuffer;
class DataViewWidget;

// The company form of both company windows: every row of company_db, with
// the state abbreviations in its state list.
class dw_company_info : public QWidget
{
    Q_OBJECT

public:
    dw_company_info(Connection &sqlca, QWidget *parent = nullptr);
    ~dw_company_info() override;

    DataViewBuffer &buffer() const { return *m_buffer; }
    DataViewWidget *control() const { return m_control; }

    // Commits the entry being typed, then writes the form and commits the
    // connection. False when the entry was refused or the save failed (the
    // facility has told the operator); the entries stay as they are.
    bool save();

private:
    Connection &m_sqlca;
    std::unique_ptr<DataViewBuffer> m_buffer;
    DataViewWidget *m_control = nullptr;
};
