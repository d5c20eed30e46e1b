#include "OfficeWindows.h"

#include "RateFile.h"
#include "RateLoad.h"
#include "SheetFactory.h"
#include "WindowFactory.h"
#include "w_agency_info.h"
#include "w_comp_info.h"
#include "w_comp_info_org.h"
#include "w_currates.h"

void registerOfficeWindows()
{
    SheetFactory::add(QStringLiteral("w_comp_info"),
                      [](Connection &sqlca, SheetHost *host) { return new w_comp_info(sqlca, host); });
    SheetFactory::add(QStringLiteral("w_agency_info"),
                      [](Connection &sqlca, SheetHost *host) { return new w_agency_info(sqlca, host); });
    WindowFactory::add(QStringLiteral("w_comp_info_org"), &makeCompanyEntry);
    WindowFactory::add(QStringLiteral("w_currates"), &makeRateLoader);
}

QWidget *makeCompanyEntry(Connection &sqlca, SheetHost *, QWidget *parent)
{
    return new w_comp_info_org(sqlca, parent);
}

QWidget *makeRateLoader(Connection &sqlca, SheetHost *host, QWidget *parent)
{
    const QString path = RateFile::defaultPath();
    // The window tells the status line each step itself.
    const auto load = [&sqlca, path](const RateLoadProgress &progress) {
        RateLoad rateLoad(sqlca);
        rateLoad.setProgressHandler(progress);
        const RateLoadResult result = rateLoad.run(path);
        return RateLoadOutcome{result.succeeded, result.message};
    };
    return new w_currates(sqlca, host, load, parent);
}
