/*
 * Opens the about window and the help window through the frame and checks how they behave, what
 * they show and whether the help pages hang together. A frame on its own SQLite database is made
 * before each test and dropped after it, while the fake sheets, registered once at the start,
 * supply the sheet menus to click in. The tests look both windows up among the frame's children,
 * so a click that opens nothing shows up as a null pointer.
 */
#include "FrameFixture.h"
#include "app/HelpWindow.h"
#include "shell/SheetMenu.h"
#include "TestDatabase.h"
#include "app/w_mdi_main.h"
#include "app/w_version.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>

#include <memory>

class AboutAndHelpTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aboutIsModalFramelessAndClosesOnlyWithClose_data();
    void aboutIsModalFramelessAndClosesOnlyWithClose();
    void aboutLabels_data();
    void aboutLabels();
    void aboutShowsTheCornDrawing();
    void helpOpensOneWindowAtItsContents_data();
    void helpOpensOneWindowAtItsContents();
    void everyHelpPageIsReachableAndComplete();

private:
    w_version *about() const { return m_frame->findChild<w_version *>(); }
    HelpWindow *help() const { return m_frame->findChild<HelpWindow *>(); }
    // The order of these two members matters: they are destroyed in reverse, so the frame goes
    // before the database whose connection it was given.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<w_mdi_main> m_frame;
};

void AboutAndHelpTest::initTestCase()
{
    registerFakeSheet(QStringLiteral("w_producer_farm_info"), QStringLiteral("m_sheet_producer"));
    registerFakeSheet(QStringLiteral("w_agency_info"), QStringLiteral("m_agency_sheet"));
}

void AboutAndHelpTest::init()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("sqlite"));
    // A failed check in init() makes Qt Test pass over the test function, so no test goes on with
    // a null frame.
    QVERIFY(m_db->isReady());
    m_frame = std::make_unique<w_mdi_main>(m_db->connection());
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
}

void AboutAndHelpTest::cleanup()
{
    // The frame goes first, since it was built on the connection that m_db provides.
    m_frame.reset();
    m_db.reset();
}

void AboutAndHelpTest::aboutIsModalFramelessAndClosesOnlyWithClose_data()
{
    QTest::addColumn<QString>("openFrom"); // window class of the sheet whose menu is used; empty: m_main
    QTest::newRow("m_main") << QString();
    QTest::newRow("m_sheet_producer") << "w_producer_farm_info";
    QTest::newRow("m_agency_sheet") << "w_agency_info";
}

void AboutAndHelpTest::aboutIsModalFramelessAndClosesOnlyWithClose()
{
    QFETCH(QString, openFrom);
    // With no window class the pointer stays null, and clickAbout then takes the item from m_main
    // instead of from a sheet's menu.
    Sheet *sheet = openFrom.isEmpty() ? nullptr : m_frame->openSheet(openFrom, 5);
    auto clickAbout = [&] {
        (sheet ? sheet->sheetMenu()->item(QStringLiteral("m_version"))
               : m_frame->mainMenuItem(QStringLiteral("m_version")))
            ->trigger();
    };
    // The click has to return while the window is still open: a handler that ran a nested event
    // loop until the window closed would hold the test at this line.
    clickAbout();
    w_version *window = about();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window->windowType(), Qt::Dialog);
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(QGuiApplication::modalWindow(), window->windowHandle());
    QCOMPARE(QApplication::activeModalWidget(), window);

    // Escape rejects an ordinary QDialog, and close() stands for a close request from outside.
    // Both must leave the window up, so that cb_close remains the way out.
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY2(window->isVisible(), "Escape does not close the about window");
    window->close();
    QVERIFY2(window->isVisible(), "nor does the window manager");

    auto *close = window->findChild<QPushButton *>(QStringLiteral("cb_close"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QCOMPARE(QAccessible::queryAccessibleInterface(close)->text(QAccessible::Name), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    // Hiding the window must also lift the application-wide modality, or the frame would stay
    // blocked behind a window nobody can see.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // The one shared instance comes back.
    clickAbout();
    QCOMPARE(about(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(m_frame->findChildren<w_version *>().size(), 1);
}

void AboutAndHelpTest::aboutLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text"); // empty: a contact line of the office
    QTest::addColumn<int>("points");

    QTest::newRow("st_1") << "st_1" << "Tuvary Program" << 20;
    QTest::newRow("st_2") << "st_2" << "Version 2.20.99" << 16;
    QTest::newRow("st_9") << "st_9" << "04/23/99" << 10;
    QTest::newRow("st_3") << "st_3" << "For Assistance and Comments Please Call or Write:" << 12;
    for (const char *contact : {"st_4", "st_8", "st_5", "st_6", "st_7"})
        QTest::newRow(contact) << contact << QString() << 10;
}

void AboutAndHelpTest::aboutLabels()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, points);
    m_frame->showAbout();
    auto *label = about()->findChild<QLabel *>(name);
    QVERIFY(label);
    if (!text.isEmpty())
        QCOMPARE(label->text(), text);
    QVERIFY(!label->text().trimmed().isEmpty());
    QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), label->text());
    // The labels are expected to be disabled, yet a screen reader must still get their full text,
    // which the check above covers.
    QVERIFY(!label->isEnabled());
    QCOMPARE(label->font().pointSize(), points);
    QVERIFY(label->font().bold());
    // QFontInfo reports the font really in use, while font() would merely repeat the family asked
    // for. The measurements below depend on it: a substituted font has other widths.
    QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Liberation Sans"));
    // The whole text shows within the designed place of the label.
    const QSize needed = label->fontMetrics().size(Qt::TextSingleLine, label->text());
    QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
             qPrintable(QStringLiteral("%1 needs %2x%3, has %4x%5")
                            .arg(name)
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(label->width())
                            .arg(label->height())));
    // geometry() is relative to the label's parent, so this comparison counts on the label being a
    // direct child of the about window.
    QVERIFY2(about()->rect().contains(label->geometry()), "inside the window");
}

void AboutAndHelpTest::aboutShowsTheCornDrawing()
{
    m_frame->showAbout();
    auto *picture = about()->findChild<QLabel *>(QStringLiteral("p_1"));
    QVERIFY(picture);
    const QImage drawn = picture->pixmap().toImage();
    QVERIFY(!drawn.isNull());
    int yellow = 0;
    int green = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            // Transparent pixels and soft edges, with an alpha below 200 of 255, do not count as
            // drawn colour.
            if (pixel.alpha() < 200)
                continue;
            // The yellow test comes first because a bright yellow can pass both: (210, 220, 50)
            // also has green as its strongest channel. A pixel such as (60, 140, 50) fails the
            // first test and counts as green.
            if (pixel.red() > 200 && pixel.green() > 150 && pixel.blue() < 100)
                ++yellow;
            else if (pixel.green() > pixel.red() && pixel.green() > pixel.blue())
                ++green;
        }
    }
    QVERIFY2(yellow > 100 && green > 100, "kernels and husk are drawn");
}

void AboutAndHelpTest::helpOpensOneWindowAtItsContents_data()
{
    QTest::addColumn<QString>("openFrom");
    QTest::addColumn<QString>("item");
    QTest::newRow("m_main help contents") << QString() << "m_helpcontents";
    QTest::newRow("m_sheet_producer Help Contents") << "w_producer_farm_info" << "m_helpcontents";
    QTest::newRow("m_agency_sheet help contents") << "w_agency_info" << "m_help2";
}

void AboutAndHelpTest::helpOpensOneWindowAtItsContents()
{
    QFETCH(QString, openFrom);
    QFETCH(QString, item);
    Sheet *sheet = openFrom.isEmpty() ? nullptr : m_frame->openSheet(openFrom, 5);
    QAction *contents = sheet ? sheet->sheetMenu()->item(item) : m_frame->mainMenuItem(item);
    QVERIFY(contents);
    contents->trigger();
    HelpWindow *window = help();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // The help window is a child of the frame, which is how help() finds it, but it must still be
    // a top-level window of its own.
    QVERIFY(window->isWindow());
    QCOMPARE(window->windowModality(), Qt::NonModal);
    QCOMPARE(window->browser()->source(), HelpWindow::contentsPage());
    QVERIFY(window->browser()->toPlainText().contains(QLatin1String("Contents")));

    // Leaving the contents page first gives the second click something to prove: without this step
    // the last comparison would hold even if the click did nothing.
    window->browser()->setSource(QUrl(QStringLiteral("qrc:/help/agency.html")));
    contents->trigger();
    QCOMPARE(help(), window);
    QCOMPARE(m_frame->findChildren<HelpWindow *>().size(), 1);
    QCOMPARE(window->browser()->source(), HelpWindow::contentsPage());
}

void AboutAndHelpTest::everyHelpPageIsReachableAndComplete()
{
    // Every window of the program has its page, reached from the contents.
    const QSet<QString> windowPages{"frame.html",        "select_producer.html", "producer_worksheet.html",
                                    "new_producer.html", "company.html",         "agency.html",
                                    "load_rates.html",   "about.html"};
    // The capture is taken whole as a file name below :/help/, so "agency.html" is looked up as
    // ":/help/agency.html". A link with a fragment or to another site would be looked up the same
    // way and reported as missing.
    const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
    QSet<QString> reached;
    QStringList toRead{QStringLiteral("index.html")};
    while (!toRead.isEmpty()) {
        const QString page = toRead.takeFirst();
        // Pages may link to one another and be queued several times; passing over those already
        // read is what brings the walk to an end.
        if (reached.contains(page))
            continue;
        reached << page;
        QFile file(QStringLiteral(":/help/") + page);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page + QStringLiteral(" is linked but missing")));
        const QString html = QString::fromUtf8(file.readAll());
        QVERIFY2(html.contains(QLatin1String("<title>")) && html.contains(QLatin1String("<h1>")), qPrintable(page));
        QTextDocument document;
        document.setHtml(html);
        // simplified() folds runs of white space into one blank, so indentation and blank lines do
        // not help a page past the 300 characters.
        QVERIFY2(document.toPlainText().simplified().size() > 300, qPrintable(page + QStringLiteral(" says little")));
        for (const QRegularExpressionMatch &match : link.globalMatch(html))
            toRead << match.captured(1);
    }
    // Further pages may be reached as well; the check fails just for a listed page that no chain
    // of links from index.html leads to.
    for (const QString &page : windowPages)
        QVERIFY2(reached.contains(page), qPrintable(page));
}

// The include that follows brings in the meta-object code, which a Q_OBJECT class defined in a
// .cpp file needs.
QTEST_MAIN(AboutAndHelpTest)
#include "tst_AboutAndHelp.moc"
