// Writes records with CsvWriter and reads them back with CsvReader.
#include "exchange/CsvReader.h"
#include "exchange/CsvWriter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Checks CsvWriter two ways for a table of field texts: against the exact bytes expected, and by
// reading those bytes back with CsvReader. Each data row pairs a text with its written form, so a
// missing quote and a needless one both fail. ASCII fields are also written through the
// field-by-field calls, whose output has to equal that of writeRecord.
class CsvWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void quotesWhatAReaderWouldChange_data();
    void quotesWhatAReaderWouldChange();
};

void CsvWriterTest::quotesWhatAReaderWouldChange_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << "Main St 4" << QByteArray("Main St 4");
    QTest::newRow("empty") << "" << QByteArray("");
    QTest::newRow("leading space") << " 017" << QByteArray("\" 017\"");
    QTest::newRow("trailing space") << "Smith " << QByteArray("\"Smith \"");
    QTest::newRow("only a space") << " " << QByteArray("\" \"");
    QTest::newRow("comma") << "Smith, John" << QByteArray("\"Smith, John\"");
    // Quotes inside the field are doubled and the whole is wrapped in one more pair, so "Home"
    // comes out as ""Home"".
    QTest::newRow("quote") << "the \"Home\" farm" << QByteArray("\"the \"\"Home\"\" farm\"");
    QTest::newRow("line feed") << "RR 2\nBox 9" << QByteArray("\"RR 2\nBox 9\"");
    QTest::newRow("carriage return") << "RR 2\r\nBox 9" << QByteArray("\"RR 2\r\nBox 9\"");
    // The umlaut becomes the two UTF-8 bytes C3 BC and needs no quotes. As it is not below 0x80,
    // this row skips the field-by-field part of the test.
    QTest::newRow("not ASCII") << "Müller" << QByteArray("M\xC3\xBCller");
}

void CsvWriterTest::quotesWhatAReaderWouldChange()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, written);

    // The field between two others, so that a quote or a separator it lacks shows.
    QByteArray bytes;
    {
        // Declared before the writer, so it outlives it; both are gone before the bytes are
        // compared.
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::WriteOnly));
        CsvWriter writer(device);
        writer.writeByteOrderMark();
        writer.writeRecord({"first", field, "last"});
        writer.writeRecord({"next"});
        QVERIFY(writer.ok());
    }
    // The literal is split after the mark because a hex escape takes in all hex digits that
    // follow, and the f of "first" is one.
    QCOMPARE(bytes, "\xEF\xBB\xBF" "first," + written + ",last\r\nnext\r\n");

    // Given as bytes, an ASCII field comes out the same, and so do cells.
    if (std::all_of(field.begin(), field.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        // An empty field passes the check too, so a size of 0 is tried here as well.
        QByteArray fieldByField;
        QBuffer device(&fieldByField);
        QVERIFY(device.open(QIODevice::WriteOnly));
        CsvWriter writer(device);
        writer.writeByteOrderMark();
        const QByteArray ascii = field.toLatin1();
        writer.beginRecord();
        writer.appendCell(CellValue(QStringLiteral("first")));
        writer.appendAsciiField(ascii.constData(), ascii.size());
        writer.appendAsciiField("last", 4);
        writer.endRecord();
        writer.writeCells({CellValue(QStringLiteral("next"))});
        QVERIFY(writer.ok());
        QCOMPARE(fieldByField, bytes);
    }

    QTemporaryDir dir;
    QFile file(dir.filePath("written.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QList<QStringList> records;
    CsvReader reader;
    QVERIFY2(reader.read(file.fileName(),
                         [&](const CsvReader::Record &record) {
                             records << record.fields;
                             return true;
                         }),
             qPrintable(reader.error()));
    // The mark must not turn up in "first", nor a line break inside the field start a third
    // record.
    QCOMPARE(records, (QList<QStringList>{{"first", field, "last"}, {"next"}}));
}

QTEST_GUILESS_MAIN(CsvWriterTest)
#include "tst_CsvWriter.moc"
