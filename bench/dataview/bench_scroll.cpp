// Prints how long one screen of a large data view takes to paint, and how
// long scrolling through all of it page by page takes, offscreen: the
// producer list form over 100,000 producers and, for comparison, the same
// rows as a grid.
//
// usage: bench_scroll [ROWS] [PAINTS]
#include "data/DataViewBuffer.h"
#include "dataview/DataViewForm.h"
#include "dataview/DataViewFormView.h"
#include "dataview/DataViewGrid.h"
#include "dataview/DataViewTableView.h"
#include "data/Definitions.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void fillProducers(DataViewBuffer &buffer, long count)
{
    // The states go into the child buffer of the state_code column, not into the producer rows,
    // which hold just the code.
    DataViewBuffer *states = buffer.getchild("state_code");
    const QList<std::pair<QString, QString>> stateNames = {
        {"27", "Minnesota"}, {"38", "North Dakota"}, {"46", "South Dakota"}, {"31", "Nebraska"}};
    for (const auto &[code, name] : stateNames) {
        const long row = states->insertrow(0);
        states->setitem(row, "state_code", code);
        states->setitem(row, "state_name", name);
    }
    for (long i = 1; i <= count; ++i) {
        // insertrow() returns the number of the new row, and the setitem() calls address the row
        // by it.
        const long row = buffer.insertrow(0);
        buffer.setitem(row, "first_name", QStringLiteral("First%1").arg(i));
        buffer.setitem(row, "last_name", QStringLiteral("Lastname%1").arg(i));
        if (i % 3 == 0)
            buffer.setitem(row, "company_name", QStringLiteral("Company %1 Farms").arg(i));
        buffer.setitem(row, "ssn_taxid", QString::number(500000000 + i));
        // Cycles through the four states: producer 1 gets 38, producer 4 gets 27.
        buffer.setitem(row, "state_code", stateNames.at(i % stateNames.size()).first);
        buffer.setitem(row, "county_name", QStringLiteral("County %1").arg(i % 60));
        // Matches the name above: producer 61 is in "County 1" with code 001.
        buffer.setitem(row, "county_code", QStringLiteral("%1").arg(i % 60, 3, 10, QLatin1Char('0')));
    }
}

double median(std::vector<double> values)
{
    // For the default 200 paints this picks index 100, the upper of the two middle values. An
    // empty list has no element to return, so callers pass at least one value.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Paints the rows area into an image, as the screen would get it.
void paintOnce(QWidget *rows, QImage &image)
{
    // render() paints before it returns, whereas update() would only queue a paint event and leave
    // the timer nothing to measure.
    rows->render(&image);
}

void measure(const char *what, QAbstractScrollArea &area, int paints)
{
    QWidget *rows = area.viewport();
    // Allocated once at the size of the viewport and reused, so no timing includes creating an
    // image.
    QImage image(rows->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> screen;
    // The scroll position stays the same here, so these are repeated paints of one screen.
    for (int i = 0; i < paints; ++i) {
        QElapsedTimer timer;
        timer.start();
        paintOnce(rows, image);
        screen.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("%s: one screen (%dx%d) painted in %.3f ms (median of %d)\n", what, rows->width(), rows->height(),
                median(screen), paints);

    QScrollBar *bar = area.verticalScrollBar();
    bar->setValue(0);
    long pages = 0;
    std::vector<double> perPage;
    QElapsedTimer total;
    total.start();
    while (true) {
        QElapsedTimer timer;
        timer.start();
        paintOnce(rows, image);
        perPage.push_back(timer.nsecsElapsed() / 1e6);
        ++pages;
        // Tested after painting, so the last page is included and a view too short to scroll still
        // counts as one page. With a maximum of 250 and a page step of 100, the stops are 0, 100,
        // 200 and 250, since setValue() limits the value to the maximum: four pages.
        if (bar->value() >= bar->maximum())
            break;
        // Outside the timer of the page but inside the total, so the average per page includes the
        // work of scrolling while the slowest page is painting alone.
        bar->setValue(bar->value() + bar->pageStep());
    }
    const double totalMs = total.nsecsElapsed() / 1e6;
    std::printf("%s: scrolled through %ld pages in %.1f ms (%.3f ms a page, slowest %.3f ms)\n", what, pages,
                totalMs, totalMs / pages, *std::max_element(perPage.begin(), perPage.end()));
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const long rows = arguments.size() > 1 ? arguments.at(1).toLong() : 100000;
    const int paints = arguments.size() > 2 ? arguments.at(2).toInt() : 200;
    // Text that is not a number converts to 0 and ends here too. At least one paint is needed for
    // the median.
    if (rows < 1 || paints < 1) {
        std::fprintf(stderr, "usage: bench_scroll [ROWS] [PAINTS]\n");
        return 2;
    }

    // Declared before the form and the grid that both show it, so it is destroyed after them.
    DataViewBuffer producers(Definitions::d_select_producer());
    QElapsedTimer filling;
    filling.start();
    fillProducers(producers, rows);
    std::printf("%ld producers put into the buffer by insertrow/setitem in %.1f ms\n", rows,
                filling.nsecsElapsed() / 1e6);

    DataViewForm form(producers);
    form.resize(1280, 800);
    form.show();
    // Waits until the window is shown at its size, because measure() takes the image size from the
    // viewport.
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    measure("producer list form", *form.formView(), paints);
    // Only the grid is then on screen while it is measured.
    form.hide();

    DataViewGrid grid(producers);
    grid.resize(1280, 800);
    grid.show();
    if (!QTest::qWaitForWindowExposed(&grid))
        return 1;
    measure("producer list as a grid", *grid.tableView(), paints);
    return 0;
}
