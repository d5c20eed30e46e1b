// Prints how long Load New Rates takes in the loader window, importing in
// posted chunks between which the windows repaint and answer, against the
// same load run in one call, on the same rate file of a million rows into new
// SQLite databases, in turns. The goal: the window within 10% of the one call.
//
// usage: bench_rate_loader_window [ROWS] [RUNS]
#include "BenchRateFile.h"

#include "data/Connection.h"
#include "core/Messages.h"
#include "office/OfficeWindows.h"
#include "reference/RateFile.h"
#include "reference/RateLoad.h"
#include "data/Savepoint.h"
#include "data/Schema.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Counts what the window tells, answering as the operator would.
class CountingMessages : public Messages::Presenter
{
public:
    int present(const Messages::Message &message) override
    {
        ++shown;
        lastTitle = message.title;
        return 1;
    }
    int shown = 0;
    QString lastTitle;
};

bool connectNew(Connection &sqlca, const QString &path)
{
    QFile(path).open(QIODevice::WriteOnly);
    sqlca.DBMS = QStringLiteral("SQLite");
    sqlca.Database = path;
    if (sqlca.connect() != 0 || !sqlca.useWriteAheadLog())
        return false;
    Savepoint tables(sqlca, Savepoint::Access::Write);
    return Schema::create(sqlca) && tables.commit();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    // The window loads the rate file of the program folder.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int rows = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 1000000;
    const int runs = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 3;
    QDir().mkpath(QFileInfo(RateFile::defaultPath()).path());
    if (!BenchRateFile::write(RateFile::defaultPath(), rows)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(RateFile::defaultPath()));
        return 1;
    }
    CountingMessages messages;
    Messages::install(&messages);

    std::vector<double> oneCall;
    std::vector<double> window;
    for (int run = 0; run < runs; ++run) {
        {
            Connection sqlca;
            if (!connectNew(sqlca, home.filePath(QStringLiteral("call%1.db").arg(run))))
                return 1;
            QElapsedTimer timer;
            timer.start();
            const RateLoadResult result = RateLoad(sqlca).run(RateFile::defaultPath());
            oneCall.push_back(timer.nsecsElapsed() / 1e9);
            if (!result.succeeded) {
                std::fprintf(stderr, "%s\n", qPrintable(result.message));
                return 1;
            }
        }
        {
            Connection sqlca;
            if (!connectNew(sqlca, home.filePath(QStringLiteral("window%1.db").arg(run))))
                return 1;
            const int shownBefore = messages.shown;
            QElapsedTimer timer;
            timer.start();
            QPointer<QWidget> loader = makeRateLoader(sqlca, nullptr, nullptr);
            loader->setAttribute(Qt::WA_DeleteOnClose);
            loader->show();
            while (messages.shown == shownBefore)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            window.push_back(timer.nsecsElapsed() / 1e9);
            if (messages.lastTitle != QLatin1String(RateLoadText::updatedTitle)) {
                std::fprintf(stderr, "the window's load failed\n");
                return 1;
            }
            while (!loader.isNull())
                QCoreApplication::processEvents();
        }
    }
    std::printf("Load New Rates of %d rows, median of %d runs: in the window, in posted chunks, %.2f s; in one call "
                "%.2f s; ratio %.3f (goal at most 1.10)\n",
                rows, runs, median(window), median(oneCall), median(window) / median(oneCall));
    return 0;
}
