/*
 * Checks a mask that turns typed text into one stored form. Input may hold digits, blanks and the
 * mask's own literals; it is accepted with exactly as many digits as the mask has places, or with
 * none, which means no value. Other input yields a message and no text. Further tests cover the
 * way from digits to masked text and back, and a number that is not complete.
 */
#include "core/EditMask.h"

#include <QTest>

class EditMaskTest : public QObject
{
    Q_OBJECT

private slots:
    void input_data();
    void input();
    void roundTrip();
    void partialDisplay();
};

namespace {
// Each # takes one digit, ten in total; the parentheses and the dash are literals.
const QString phone = QStringLiteral("(###)###-####");
}

void EditMaskTest::input_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("stored"); // the masked form; "<null>" for no value
    QTest::addColumn<QString>("messagePart");

    QTest::newRow("ten digits") << "6055551234" << true << "(605)555-1234" << "";
    QTest::newRow("already masked") << "(605)555-1234" << true << "(605)555-1234" << "";
    QTest::newRow("with blanks") << " 605 555 1234 " << true << "(605)555-1234" << "";
    QTest::newRow("empty") << "" << true << "<null>" << "";
    // Literals without digits count as no input, so this gives null like empty text, not an error
    // about 0 digits.
    QTest::newRow("only literals") << "()-" << true << "<null>" << "";
    QTest::newRow("too few digits") << "605555" << false << "" << "has 6 digits";
    QTest::newRow("too many digits") << "60555512345" << false << "" << "has 11 digits";
    QTest::newRow("letters") << "605555CALL" << false << "" << "only digits";
    QTest::newRow("foreign separator") << "605.555.1234" << false << "" << "only digits";
}

void EditMaskTest::input()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, stored);
    QFETCH(QString, messagePart);
    const EditMask::Result result = EditMask(phone).fromInput(typed);
    QCOMPARE(result.ok, ok);
    if (ok) {
        // Null needs its own check, because QCOMPARE treats a null QString and an empty one as
        // equal.
        if (stored == QLatin1String("<null>"))
            QVERIFY(result.text.isNull());
        else
            QCOMPARE(result.text, stored);
        QVERIFY(result.message.isEmpty());
    } else {
        QVERIFY(result.text.isNull());
        QVERIFY2(result.message.contains(messagePart), qPrintable(result.message));
        // The message must quote the input as typed, so the user can see which entry was refused.
        QVERIFY2(result.message.contains(typed), qPrintable(result.message));
    }
}

void EditMaskTest::roundTrip()
{
    const EditMask mask(phone);
    QCOMPARE(mask.digitCount(), 10);
    const QString masked = mask.masked(QStringLiteral("6055551234"));
    // The stored form is exactly as wide as the telephone columns.
    QCOMPARE(masked, QStringLiteral("(605)555-1234"));
    QCOMPARE(masked.size(), 13);
    QCOMPARE(mask.digits(masked), QStringLiteral("6055551234"));
    QCOMPARE(mask.fromInput(mask.digits(masked)).text, masked);
}

void EditMaskTest::partialDisplay()
{
    // Places without a digit become blanks and the literals stay, so the text keeps its full width
    // of 13.
    QCOMPARE(EditMask(phone).masked(QStringLiteral("605")), QStringLiteral("(605)   -    "));
}

QTEST_GUILESS_MAIN(EditMaskTest)
#include "tst_EditMask.moc"
