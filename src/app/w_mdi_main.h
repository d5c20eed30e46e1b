#pragma once

#include <QMainWindow>

class Connection;

// The frame window of the program. Opening it fills the crop-year calendar.
class w_mdi_main : public QMainWindow
{
    Q_OBJECT

public:
    explicit w_mdi_main(Connection &sqlca, QWidget *parent = nullptr);

private:
    Connection &m_sqlca;
};
