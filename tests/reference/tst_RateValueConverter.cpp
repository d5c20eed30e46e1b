// The rate file's values converted to the rate table's columns: numbers
// already in stored form take a short way, and every value must come out as
// the loader's buffer would store it.
#include "DataViewBuffer.h"
#include "Definitions.h"
#include "RateValueConverter.h"

#include <QTest>

class RateValueConverterTest : public QObject
{
    Q_OBJECT

private slots:
    void storesAsTheBuffer_data();
    void storesAsTheBuffer();
};

void RateValueConverterTest::storesAsTheBuffer_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // null: refused

    const auto row = [](const char *column, const char *text, const char *stored) {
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
    row("coverage", "999.995", nullptr);
    row("coverage", "1000.00", nullptr);
    row("low_aph", "15.000", "15.000");
    row("low_aph", "015.000", "15.000");
    row("low_aph", "9999999.999", "9999999.999");
    row("low_aph", "10000000.000", nullptr);
    row("low_aph", "15.0005", "15.001");
    row("low_aph", "1.5e1", "15.000");
    row("low_aph", "+15.000", "15.000");
    row("low_aph", ".500", "0.500");
    row("low_aph", "15.", "15.000");
    row("year", "2026", "2026");
    row("year", "02026", "2026");
    row("year", "2026.0", "2026");
    row("year", "2026.5", nullptr);
    row("r_span", "R05", "R05");
    row("r_span", "R050", nullptr);
}

// Twice each, as a repeated value may be remembered from its first time.
void RateValueConverterTest::storesAsTheBuffer()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    const DataViewBuffer buffer(Definitions::d_currates());
    const int index = buffer.definition().columnIndex(column);
    QVERIFY(index >= 0);
    CellValue expected;
    const bool fits = bool(buffer.converted(buffer.definition().columns.at(index), text, &expected));
    QCOMPARE(fits, !stored.isNull());
    RateValueConverter converter(buffer);
    for (int time = 0; time < 2; ++time) {
        CellValue value;
        const DataViewBuffer::ItemResult result = converter.convert(index, text, &value);
        QCOMPARE(bool(result), fits);
        if (!fits)
            continue;
        QCOMPARE(value.toText(), stored);
        QCOMPARE(value.toText(), expected.toText());
        QCOMPARE(value.kind() == CellValue::Kind::Integer, expected.kind() == CellValue::Kind::Integer);
    }
}

QTEST_GUILESS_MAIN(RateValueConverterTest)
#include "tst_RateValueConverter.moc"
