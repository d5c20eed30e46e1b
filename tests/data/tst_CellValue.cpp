// A cell value assigned from another is that value, whatever it held before,
// and values are the same only when they are: the shortcuts for a string both
// already share must not take anything else for it.
#include "data/CellValue.h"

#include <QTest>

// Puts CellValue's assignment and its sameAs through two data tables whose cells travel as QTest
// columns, which is why the type is declared to Qt's metatype system here. The assignment test
// compares twice: by described(), which spells out the kind and text of a value, and by sameAs
// itself. Many rows build their strings from two static literals, so that equal characters, equal
// storage and equal length can be varied one at a time.
Q_DECLARE_METATYPE(CellValue)

namespace {

// The kind is part of the text, so that the text 1999 and the integer 1999 come out different. A
// null string gets a mark of its own, because QString's comparison takes null and empty for equal.
QString described(const CellValue &value)
{
    switch (value.kind()) {
    case CellValue::Kind::Null:
        return QStringLiteral("null");
    case CellValue::Kind::Text:
        return QStringLiteral("text \"%1\"%2").arg(value.toText(), value.toText().isNull() ? " (null)" : "");
    case CellValue::Kind::Decimal:
        return QStringLiteral("decimal ") + value.toText();
    case CellValue::Kind::Integer:
        return QStringLiteral("integer ") + value.toText();
    }
    return {};
}

} // namespace

class CellValueTest : public QObject
{
    Q_OBJECT

private slots:
    void assignmentTakesTheOtherValue_data();
    void assignmentTakesTheOtherValue();
    void sameValues_data();
    void sameValues();
};

void CellValueTest::assignmentTakesTheOtherValue_data()
{
    QTest::addColumn<CellValue>("before");
    QTest::addColumn<CellValue>("assigned");
    const QString shared = QStringLiteral("46017");
    const QString longer = QStringLiteral("460171");
    QTest::newRow("empty text over null text") << CellValue(QString()) << CellValue(QLatin1String(""));
    QTest::newRow("null text over empty text") << CellValue(QLatin1String("")) << CellValue(QString());
    QTest::newRow("the same shared text") << CellValue(shared) << CellValue(shared);
    // This QString constructor copies the five characters: equal text, but at another address.
    QTest::newRow("equal text, another string") << CellValue(shared) << CellValue(QString(shared.constData(), 5));
    // fromRawData copies nothing: the string begins at the address of the longer one and differs
    // only in length, 5 against 6. The pointer stays good after this function returns, since
    // QStringLiteral keeps its characters in static storage.
    QTest::newRow("a prefix of the same characters")
        << CellValue(longer) << CellValue(QString::fromRawData(longer.constData(), 5));
    QTest::newRow("other text") << CellValue(shared) << CellValue(QStringLiteral("46019"));
    QTest::newRow("decimal over text") << CellValue(shared) << CellValue(Decimal::fromString("0.65"));
    QTest::newRow("text over a year") << CellValue(std::int32_t(1999)) << CellValue(shared);
    QTest::newRow("null over text") << CellValue(shared) << CellValue();
}

void CellValueTest::assignmentTakesTheOtherValue()
{
    QFETCH(CellValue, before);
    QFETCH(CellValue, assigned);
    CellValue value = before;
    // A separate statement, so that assignment over a held value runs and not a constructor.
    value = assigned;
    QCOMPARE(described(value), described(assigned));
    QVERIFY(value.sameAs(assigned));
}

void CellValueTest::sameValues_data()
{
    QTest::addColumn<CellValue>("a");
    QTest::addColumn<CellValue>("b");
    QTest::addColumn<bool>("same");
    const QString shared = QStringLiteral("46017");
    const QString longer = QStringLiteral("460171");
    QTest::newRow("one shared string") << CellValue(shared) << CellValue(shared) << true;
    QTest::newRow("equal strings") << CellValue(shared) << CellValue(QString(shared.constData(), 5)) << true;
    QTest::newRow("a prefix of the same characters")
        << CellValue(longer) << CellValue(QString::fromRawData(longer.constData(), 5)) << false;
    QTest::newRow("other text") << CellValue(shared) << CellValue(QStringLiteral("46019")) << false;
    QTest::newRow("text and the year it reads as") << CellValue(QStringLiteral("1999")) << CellValue(std::int32_t(1999))
                                                   << false;
    // Sameness goes by the number, not by its places: 1.0 is 1.00.
    QTest::newRow("decimals of other places") << CellValue(Decimal::fromString("1.0"))
                                              << CellValue(Decimal::fromString("1.00")) << true;
    QTest::newRow("two nulls") << CellValue() << CellValue(QString()) << true;
}

void CellValueTest::sameValues()
{
    QFETCH(CellValue, a);
    QFETCH(CellValue, b);
    QFETCH(bool, same);
    QCOMPARE(a.sameAs(b), same);
    // Asked both ways round, as the answer must not depend on which side is which.
    QCOMPARE(b.sameAs(a), same);
}

QTEST_GUILESS_MAIN(CellValueTest)
#include "tst_CellValue.moc"
