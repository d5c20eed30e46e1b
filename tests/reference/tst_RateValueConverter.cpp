// The rate file's values converted to the rate table's columns: numbers
// already in stored form take a short way, and every value must come out as
// the rate table's column stores it.
#include "data/Definitions.h"
#include "reference/RateValueConverter.h"
#include "data/ValueConversion.h"

#include <QTest>

// Holds RateValueConverter to two measures at once: the text written in each row, and what
// ValueConversion::stored makes of the same input. A change to either conversion alone therefore
// shows up.
class RateValueConverterTest : public QObject
{
    Q_OBJECT

private slots:
    void storesAsTheColumn_data();
    void storesAsTheColumn();
};

void RateValueConverterTest::storesAsTheColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // null: refused

    const auto row = [](const char *column, const char *text, const char *stored) {
        // A null `stored` becomes a null QString, which isNull() tells apart from an empty one.
        QTest::addRow("%s %s", column, text) << QString::fromLatin1(column) << QString::fromLatin1(text)
                                             << (stored ? QString::fromLatin1(stored) : QString());
    };
    row("coverage", "0.75", "0.75");
    row("coverage", "0.745", "0.75");
    row("coverage", "0.7", "0.70");
    row("coverage", "1", "1.00");
    row("coverage", "00.75", "0.75");
    row("coverage", "-0.75", "-0.75");
    row("coverage", "999.99", "999.99");
    // Three digits before the point fit, but rounding to two places gives 1000.00, which has four.
    // The range must be checked after rounding.
    row("coverage", "999.995", nullptr);
    row("coverage", "1000.00", nullptr);
    row("low_aph", "15.000", "15.000");
    row("low_aph", "015.000", "15.000");
    row("low_aph", "9999999.999", "9999999.999");
    row("low_aph", "10000000.000", nullptr);
    row("low_aph", "15.0005", "15.001");
    // This and the next three spell a number in other ways than the stored form; they must come
    // out like the plain "15.000" or "0.500".
    row("low_aph", "1.5e1", "15.000");
    row("low_aph", "+15.000", "15.000");
    row("low_aph", ".500", "0.500");
    row("low_aph", "15.", "15.000");
    row("year", "2026", "2026");
    row("year", "02026", "2026");
    row("year", "2026.0", "2026");
    // A fraction of zero is dropped, as in 2026.0; any other is refused, not rounded.
    row("year", "2026.5", nullptr);
    row("r_span", "R05", "R05");
    row("r_span", "R050", nullptr);
}

// Twice each, as a repeated value may be remembered from its first time.
void RateValueConverterTest::storesAsTheColumn()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    const std::shared_ptr<const DataViewDefinition> d_currates = Definitions::d_currates();
    const int index = d_currates->columnIndex(column);
    QVERIFY(index >= 0);
    CellValue expected;
    // stored() returns a complaint or nothing, so its negation means that the value fits.
    const bool fits = !ValueConversion::stored(*d_currates, d_currates->columns.at(index), text, &expected);
    QCOMPARE(fits, !stored.isNull());
    // One converter serves both passes but is new for each row, so what it remembers can come only
    // from the first pass.
    RateValueConverter converter(*d_currates);
    for (int time = 0; time < 2; ++time) {
        CellValue value;
        const std::optional<QString> refusal = converter.convert(index, text, &value);
        QCOMPARE(!refusal, fits);
        // A refused value leaves nothing to compare, yet the second pass must refuse it too.
        if (!fits)
            continue;
        QCOMPARE(value.toText(), stored);
        QCOMPARE(value.toText(), expected.toText());
        // Equal text is not enough: 2026 as an integer and 2026 as text read the same.
        QCOMPARE(value.kind() == CellValue::Kind::Integer, expected.kind() == CellValue::Kind::Integer);
    }
}

QTEST_GUILESS_MAIN(RateValueConverterTest)
#include "tst_RateValueConverter.moc"
