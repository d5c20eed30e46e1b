#include "OfficeWindows.h"

#include "SheetFactory.h"
#include "WindowFactory.h"
#include "w_agency_info.h"
#include "w_comp_info.h"
#include "w_comp_info_org.h"

void registerOfficeWindows()
{
    SheetFactory::add(QStringLiteral("w_comp_info"),
                      [](Connection &sqlca, SheetHost *host) { return new w_comp_info(sqlca, host); });
    SheetFactory::add(QStringLiteral("w_agency_info"),
                      [](Connection &sqlca, SheetHost *host) { return new w_agency_info(sqlca, host); });
    WindowFactory::add(QStringLiteral("w_comp_info_org"), &makeCompanyEntry);
}

QWidget *makeCompanyEntry(Connection &sqlca, SheetHost *, QWidget *parent)
{
    return new w_comp_info_org(sqlca, parent);
}
