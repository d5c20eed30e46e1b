/*
 * Checks TextPattern::apply against a single mask with ten places, pairing each stored text with
 * the text expected on display. Separators in the stored text are expected to give way when ten
 * characters remain without them; otherwise the text should come back unchanged.
 */
#include "print/TextPattern.h"

#include <QTest>

class TextPatternTest : public QObject
{
    Q_OBJECT

private slots:
    void apply_data();
    void apply();
};

void TextPatternTest::apply_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ten digits gain the literals") << "6055550134" << "(605)555-0134";
    QTest::newRow("the stored masked form shows as it is") << "(605)555-0134" << "(605)555-0134";
    QTest::newRow("other separators give way") << "605-555-0134" << "(605)555-0134";
    QTest::newRow("blanks give way") << "605 555 0134" << "(605)555-0134";
    QTest::newRow("ten characters of any kind fill the places") << "ABCDEFGHIJ" << "(ABC)DEF-GHIJ";
    // Without its dash this is seven characters for ten places, so the whole text is expected
    // back, dash included.
    QTest::newRow("too few characters show as stored") << "555-0134" << "555-0134";
    QTest::newRow("too many characters show as stored, not cut") << "605555013499" << "605555013499";
    QTest::newRow("empty") << "" << "";
}

void TextPatternTest::apply()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(TextPattern(QStringLiteral("(@@@)@@@-@@@@")).apply(stored), shown);
}

QTEST_APPLESS_MAIN(TextPatternTest)
#include "tst_TextPattern.moc"
