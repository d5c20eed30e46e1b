/*
 * Checks how a format string turns a decimal into shown text and a flag for red. Each row builds a
 * format, applies it to the parsed value and compares both results, so a case fails if the text is
 * right but the colour is not. The formats are a general one, which keeps the number's own places,
 * and patterns with fixed places and thousands separators.
 */
#include "core/DisplayFormat.h"

#include <QTest>

class DisplayFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
};

void DisplayFormatTest::formats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("value"); // empty: null
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");

    // The part after the semicolon is for negative values: its parentheses replace the minus sign,
    // and [RED] sets the flag without appearing in the text.
    const QString money = QStringLiteral("$#,##0.00;[RED]($#,##0.00)");
    const QString moneyTotal = QStringLiteral("$#,##0.00;($#,##0.00)");
    const QString amount = QStringLiteral("#,##0.00");

    QTest::newRow("general keeps places") << "[general]" << "18.30" << "18.30" << false;
    QTest::newRow("General year") << "[General]" << "1999" << "1999" << false;
    QTest::newRow("general negative") << "[general]" << "-2.5" << "-2.5" << false;
    QTest::newRow("general null") << "[General]" << "" << "" << false;

    QTest::newRow("amount thousands") << amount << "1234567.891" << "1,234,567.89" << false;
    QTest::newRow("amount pads places") << amount << "3" << "3.00" << false;
    QTest::newRow("amount below one") << amount << "0.5" << "0.50" << false;
    QTest::newRow("amount rounds half away") << amount << "2.345" << "2.35" << false;
    // With no second section, a negative value keeps its minus sign.
    QTest::newRow("amount negative minus") << amount << "-1234.5" << "-1,234.50" << false;
    QTest::newRow("amount exactly thousand") << amount << "1000" << "1,000.00" << false;
    QTest::newRow("amount under thousand") << amount << "999.99" << "999.99" << false;
    QTest::newRow("amount null") << amount << "" << "" << false;

    QTest::newRow("money positive") << money << "1250" << "$1,250.00" << false;
    QTest::newRow("money zero") << money << "0" << "$0.00" << false;
    QTest::newRow("money negative red") << money << "-1234.567" << "($1,234.57)" << true;
    // The section is chosen by the rounded value: -0.001 becomes 0.00, so it shows neither
    // parentheses nor red.
    QTest::newRow("money negative rounding to zero") << money << "-0.001" << "$0.00" << false;
    QTest::newRow("money millions") << money << "123456789012.35" << "$123,456,789,012.35" << false;
    QTest::newRow("money null") << money << "" << "" << false;

    QTest::newRow("total negative not red") << moneyTotal << "-45.1" << "($45.10)" << false;
    QTest::newRow("total positive") << moneyTotal << "45.1" << "$45.10" << false;
}

void DisplayFormatTest::formats()
{
    QFETCH(QString, format);
    QFETCH(QString, value);
    QFETCH(QString, text);
    QFETCH(bool, red);
    // An empty value parses to null, which must show as empty text, not as $0.00.
    const FormattedText shown = DisplayFormat(format).apply(Decimal::fromString(value));
    QCOMPARE(shown.text, text);
    QCOMPARE(shown.red, red);
}

QTEST_GUILESS_MAIN(DisplayFormatTest)
#include "tst_DisplayFormat.moc"
