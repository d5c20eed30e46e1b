#include "w_mdi_main.h"

#include "Globals.h"

#include <QStatusBar>

w_mdi_main::w_mdi_main(Connection &sqlca, QWidget *parent) : QMainWindow(parent), m_sqlca(sqlca)
{
    setWindowTitle(QStringLiteral("Tuvary Program"));
    resize(1024, 720);
    statusBar()->showMessage(QStringLiteral("Ready"));
    f_yr_calcs(m_sqlca);
}
