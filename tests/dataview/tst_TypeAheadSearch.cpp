// Typing the start of an entry into a drop-down picks it: everything typed in
// quick succession counts, spaces included; a pause starts afresh; the same
// letter again steps on.
#include "dataview/TypeAheadSearch.h"

#include <QTest>

class TypeAheadSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void picks_data();
    void picks();
};

namespace {

const QStringList states{"Alabama",        "North Carolina", "North Dakota", "South Carolina",
                         "South Dakota",   "Tennessee",      "Texas",        "Utah"};
const int interval = 400;

} // namespace

void TypeAheadSearchTest::picks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("gapMs"); // between two keys
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("picked"); // empty: nothing picked

    QTest::newRow("South Dakota at 60 ms") << "South Dakota" << 60 << 0 << "South Dakota";
    QTest::newRow("South Dakota at 150 ms") << "South Dakota" << 150 << 0 << "South Dakota";
    QTest::newRow("North Dakota at 150 ms") << "North Dakota" << 150 << 0 << "North Dakota";
    QTest::newRow("south dakota in lower case") << "south dakota" << 100 << 0 << "South Dakota";
    QTest::newRow("South alone") << "South" << 100 << 0 << "South Carolina";
    QTest::newRow("already on the state typed") << "South Dakota" << 100 << 4 << "South Dakota";
    QTest::newRow("one letter goes past the current") << "T" << 100 << 5 << "Texas";
    QTest::newRow("the same letter steps on") << "TT" << 100 << 0 << "Texas";
    QTest::newRow("and round again") << "TTT" << 100 << 0 << "Tennessee";
    QTest::newRow("nothing starts so") << "Sz" << 100 << 0 << "";
    // A pause longer than the interval: only what follows it counts.
    QTest::newRow("a pause starts afresh") << "Nu" << 500 << 0 << "Utah";
}

void TypeAheadSearchTest::picks()
{
    QFETCH(QString, typed);
    QFETCH(int, gapMs);
    QFETCH(int, current);
    QFETCH(QString, picked);
    TypeAheadSearch search(interval);
    qint64 now = 1000;
    int row = -1;
    for (const QChar key : typed) {
        row = search.type(QString(key), now, states, current);
        if (row >= 0)
            current = row;
        now += gapMs;
    }
    QCOMPARE(row >= 0 ? states.at(row) : QString(), picked);
}

QTEST_GUILESS_MAIN(TypeAheadSearchTest)
#include "tst_TypeAheadSearch.moc"
