// Writes sheets with XlsxSheet and reads them back with the spreadsheet
// library of the tests' own install step.
#include "core/Decimal.h"
#include "exchange/XlsxSheet.h"

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// What a cell of the sheet holds: a text, a number or a date; a null one is
// not written.
struct WrittenCell
{
    enum class Kind { Text, Number, Date } kind;
    QString text;
    Decimal number;
    QDate date;
};

const int columns = 6;

// Texts of every kind of character: ASCII, Latin-1, a line break, CJK and
// characters beyond the Basic Multilingual Plane.
const QStringList texts{QStringLiteral("Gann Valley 17"), QStringLiteral("José Müller"), QStringLiteral("RR 2\nBox 9"),
                        QStringLiteral("北海道"), QStringLiteral("🌽🌽 corn")};

// The cell of a row and column: enough rows and long enough texts that the
// cells fill many batches by their number and by their bytes.
WrittenCell cellAt(int row, int column)
{
    switch (column) {
    case 0:
        return {WrittenCell::Kind::Text, texts.at(row % texts.size()) + QStringLiteral(" %1").arg(row), {}, {}};
    case 1:
        return {WrittenCell::Kind::Number, {}, Decimal::fromScaled(std::int64_t(row) * 101 + 7, 2), {}};
    case 2:
        // Every seventh row leaves this cell empty.
        if (row % 7 == 0)
            return {WrittenCell::Kind::Number, {}, Decimal(), {}};
        return {WrittenCell::Kind::Number, {}, Decimal(row - 1500), {}};
    case 3:
        return {
            WrittenCell::Kind::Number, {}, Decimal::fromString(QStringLiteral("0.0%1153846153846153846").arg(row)), {}};
    case 4:
        return {WrittenCell::Kind::Date, {}, {}, QDate(2026, 1, 1).addDays(row)};
    default:
        return {WrittenCell::Kind::Text, QString(1000, QChar(u'a' + row % 26)) + QString::number(row), {}, {}};
    }
}

// The header line and the rows of the first sheet, as tests/cli/xlsx_rows.py
// prints them; false when it cannot read the file.
bool readSheet(const QString &path, QJsonObject *header, QList<QJsonArray> *rows)
{
    QProcess python;
    python.start(QStringLiteral(TUVARY_PYTHON), {QStringLiteral(TUVARY_XLSX_ROWS), path});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        qWarning("xlsx_rows.py: %s", python.readAllStandardError().constData());
        return false;
    }
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    *header = QJsonDocument::fromJson(lines.first()).object();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            rows->append(QJsonDocument::fromJson(lines.at(i)).array());
    }
    return true;
}

} // namespace

class XlsxSheetTest : public QObject
{
    Q_OBJECT

private slots:
    void cellsComeBackAsWritten();
    void aRefusedCellFailsTheSheet();
    void anAbandonedSheetLeavesNothing();
};

void XlsxSheetTest::cellsComeBackAsWritten()
{
    const int rows = 3000;
    QTemporaryDir dir;
    const QString path = dir.filePath("cells.xlsx");
    {
        XlsxSheet sheet(path, QStringLiteral("cells"));
        QVERIFY2(sheet.isOpen(), qPrintable(sheet.error()));
        for (int column = 0; column < columns; ++column)
            sheet.writeText(0, column, QStringLiteral("column %1").arg(column));
        sheet.freeze(1, 1);
        for (int row = 1; row <= rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const WrittenCell cell = cellAt(row, column);
                switch (cell.kind) {
                case WrittenCell::Kind::Text:
                    sheet.writeText(row, column, cell.text);
                    break;
                case WrittenCell::Kind::Number:
                    sheet.writeNumber(row, column, cell.number);
                    break;
                case WrittenCell::Kind::Date:
                    sheet.writeDate(row, column, cell.date);
                    break;
                }
            }
        }
        QVERIFY2(sheet.finish(), qPrintable(sheet.error()));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"cells.xlsx"});

    QJsonObject header;
    QList<QJsonArray> sheet;
    QVERIFY(readSheet(path, &header, &sheet));
    QCOMPARE(header.value("frozen").toString(), "B2");
    const QJsonArray widths = header.value("widths").toArray();
    const QJsonArray shown = header.value("shown").toArray();
    QCOMPARE(widths.size(), columns);
    for (int column = 0; column < columns; ++column) {
        // As wide as the widest value as the cell shows it, up to the widest column a sheet gets.
        const double wanted = std::min(shown.at(column).toDouble(), 80.0);
        QVERIFY2(widths.at(column).toDouble() >= wanted,
                 qPrintable(QStringLiteral("column %1: %2 wide for %3 characters")
                                .arg(column)
                                .arg(widths.at(column).toDouble())
                                .arg(wanted)));
    }
    QCOMPARE(sheet.size(), rows + 1);
    QCOMPARE(sheet.first().at(5).toString(), "column 5");
    for (int row = 1; row <= rows; ++row) {
        const QJsonArray &cells = sheet.at(row);
        QCOMPARE(cells.size(), columns);
        for (int column = 0; column < columns; ++column) {
            const WrittenCell expected = cellAt(row, column);
            const QJsonValue cell = cells.at(column);
            const QString where = QStringLiteral("row %1 column %2").arg(row).arg(column);
            switch (expected.kind) {
            case WrittenCell::Kind::Text:
                QVERIFY2(cell.toString() == expected.text, qPrintable(where + ": " + cell.toString().left(40)));
                break;
            case WrittenCell::Kind::Number:
                if (expected.number.isNull()) {
                    QVERIFY2(cell.isNull(), qPrintable(where));
                } else {
                    // The nearest double, to the 16 digits the file holds.
                    const double exact = *expected.number.toDouble();
                    QVERIFY2(cell.isDouble() && std::abs(cell.toDouble() - exact) <= std::abs(exact) * 1e-15,
                             qPrintable(where));
                }
                break;
            case WrittenCell::Kind::Date:
                QVERIFY2(cell.toString() == expected.date.toString(Qt::ISODate), qPrintable(where));
                break;
            }
        }
    }
}

void XlsxSheetTest::aRefusedCellFailsTheSheet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("refused.xlsx");
    XlsxSheet sheet(path, QStringLiteral("refused"));
    QVERIFY2(sheet.isOpen(), qPrintable(sheet.error()));
    for (int row = 0; row < 5000; ++row)
        sheet.writeNumber(row, 0, Decimal(row));
    // Past the last row a sheet has; the rows after it are of no help.
    sheet.writeText(1048576, 0, QStringLiteral("one too many"));
    for (int row = 5000; row < 10000; ++row)
        sheet.writeNumber(row, 1, Decimal(row));
    QVERIFY(!sheet.finish());
    QVERIFY2(sheet.error().contains(path) && sheet.error().contains("out of range"), qPrintable(sheet.error()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void XlsxSheetTest::anAbandonedSheetLeavesNothing()
{
    QTemporaryDir dir;
    {
        XlsxSheet sheet(dir.filePath("abandoned.xlsx"), QStringLiteral("abandoned"));
        QVERIFY2(sheet.isOpen(), qPrintable(sheet.error()));
        for (int row = 0; row < 20000; ++row)
            sheet.writeText(row, 0, QStringLiteral("row %1").arg(row));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(XlsxSheetTest)
#include "tst_XlsxSheet.moc"
