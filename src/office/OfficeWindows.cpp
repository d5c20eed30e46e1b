/*
 * Ties the office windows to the two factories by name, and adapts the rate file load to the job
 * interface that the rate loader window drives. Sheets are made with their host alone, while the
 * functions given to WindowFactory also take a parent widget. Nothing is loaded here: making the
 * rate loader only builds its job, and the file's path is passed on in begin().
 */
#include "office/OfficeWindows.h"

#include "reference/RateFile.h"
#include "reference/RateLoad.h"
#include "shell/SheetFactory.h"
#include "shell/WindowFactory.h"
#include "office/w_agency_info.h"
#include "office/w_comp_info.h"
#include "office/w_comp_info_org.h"
#include "office/w_currates.h"

namespace {

// The load of the rate file of the program folder. The window tells the
// status line each step itself.
class FileRateLoadJob : public RateLoadJob
{
public:
    FileRateLoadJob(Connection &sqlca, const QString &path) : m_load(sqlca), m_path(path) {}

    void setProgressHandler(Progress progress) override { m_load.setProgressHandler(std::move(progress)); }
    bool begin() override { return m_load.begin(m_path); }
    Step loadRecords(qint64 records) override
    {
        // RateLoad has a Step type of its own, translated here value by value. Whatever is neither
        // More nor Loaded comes out as Failed, so an unexpected value cannot pass for progress.
        switch (m_load.loadRecords(records)) {
        case RateLoad::Step::More:
            return Step::More;
        case RateLoad::Step::Loaded:
            return Step::Loaded;
        case RateLoad::Step::Failed:
            break;
        }
        return Step::Failed;
    }
    bool commit() override { return m_load.commit(); }
    void cancel() override { m_load.cancel(); }
    QString message() const override { return m_load.result().message; }

private:
    RateLoad m_load;
    QString m_path;
};

} // namespace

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
    // The window takes ownership of the job. The path is asked for anew each time a loader is
    // made.
    return new w_currates(sqlca, host, std::make_unique<FileRateLoadJob>(sqlca, RateFile::defaultPath()), parent);
}
