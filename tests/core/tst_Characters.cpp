/*
 * Checks that text is counted and cut in whole characters, where a surrogate pair counts as one
 * although QString stores it as two units. The rows feed one test that compares both the count and
 * the cut of the same text. A second test covers the shortened form of long values, whose limit
 * counts the same way.
 */
#include "core/Characters.h"

#include <QTest>

class CharactersTest : public QObject
{
    Q_OBJECT

private slots:
    void countAndCut_data();
    void countAndCut();
    void shownValue();
};

void CharactersTest::countAndCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("cutAt");
    QTest::addColumn<QString>("cut");
    const QString corn = QString::fromUtf8("🌽");
    QTest::newRow("letters") << "Kvale" << 5 << 3 << "Kva";
    QTest::newRow("accents") << QString::fromUtf8("Ødegård") << 7 << 2 << QString::fromUtf8("Ød");
    QTest::newRow("emoji count once") << corn.repeated(3) << 3 << 2 << corn.repeated(2);
    // Cutting at 2 must keep three QString units, one for the letter and two for the emoji; a cut
    // at two units would leave half a pair.
    QTest::newRow("cut never splits a pair") << "a" + corn + "b" << 3 << 2 << "a" + corn;
    QTest::newRow("a lone high surrogate is a character") << QString(QChar(0xD83C)) + "x" << 2 << 1
                                                          << QString(QChar(0xD83C));
    // Three units make 2 characters here, because the stray low half must not be joined to the
    // pair after it.
    QTest::newRow("a lone low surrogate is a character") << QString(QChar(0xDF3D)) + corn << 2 << 1
                                                         << QString(QChar(0xDF3D));
    QTest::newRow("cut beyond the end") << "ab" << 2 << 5 << "ab";
}

void CharactersTest::countAndCut()
{
    QFETCH(QString, text);
    QFETCH(int, characters);
    QFETCH(int, cutAt);
    QFETCH(QString, cut);
    QCOMPARE(Characters::count(text), characters);
    QCOMPARE(Characters::left(text, cutAt).toString(), cut);
}

void CharactersTest::shownValue()
{
    QCOMPARE(Characters::shownValue("12 Main St"), "12 Main St");
    QCOMPARE(Characters::shownValue(QString(60, 'x')), QString(60, 'x'));
    // One character over the limit of 60 is enough to shorten, and the note gives the full length.
    QCOMPARE(Characters::shownValue(QString(61, 'x')), QString(60, 'x') + QString::fromUtf8("… (61 characters)"));
    // 60 emoji are 120 units, and still short enough to show whole.
    const QString corn = QString::fromUtf8("🌽");
    QCOMPARE(Characters::shownValue(corn.repeated(60)), corn.repeated(60));
    QCOMPARE(Characters::shownValue(corn.repeated(61)), corn.repeated(60) + QString::fromUtf8("… (61 characters)"));
}

QTEST_APPLESS_MAIN(CharactersTest)
#include "tst_Characters.moc"
