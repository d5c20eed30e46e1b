// Records as the reader gives them, one after another: each with its own
// fields, whatever the records before it held, and unchanged for a taker
// that keeps a copy while the next ones are read.
#include "exchange/CsvReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A record as "line: field|field|...", the undecodable fields' positions after '!'.
QString described(const CsvReader::Record &record)
{
    QString text = QString::number(record.line) + QStringLiteral(": ") + record.fields.join(QLatin1Char('|'));
    for (const int position : record.undecodable)
        text += QStringLiteral(" !%1").arg(position);
    return text;
}

} // namespace

class CsvReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void recordsInTurn_data();
    void recordsInTurn();
    void keptRecordsStayAsRead();
};

void CsvReaderTest::recordsInTurn_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");
    // The second record must not keep "c" from the first, and the third must grow past both to
    // four fields.
    QTest::newRow("fewer fields, then more")
        << QByteArray("a,b,c\n1,2\n3,4,5,6\n")
        << QStringList{"1: a|b|c", "2: 1|2", "3: 3|4|5|6"};
    QTest::newRow("empty fields after full ones")
        << QByteArray("long value,x\n,z\n") << QStringList{"1: long value|x", "2: |z"};
    // Only the middle line holds a multi-byte UTF-8 character, so decoding has to switch over and
    // back between records.
    QTest::newRow("non-ASCII where ASCII was, and back")
        << QByteArray("Jose,1\nJos\xC3\xA9,2\nJo,3\n") << QStringList{"1: Jose|1", "2: Jos\u00e9|2", "3: Jo|3"};
    // A lone F1 byte is not valid UTF-8, so the field shows it as the text \xF1 and position 0 is
    // listed; the next record must list none. The literal is split because the "a" would otherwise
    // be read as another hex digit of the escape.
    QTest::newRow("an undecodable field, then good ones")
        << QByteArray("Pe\xF1" "a,1\nPena,2\n") << QStringList{"1: Pe\\xF1a|1 !0", "2: Pena|2"};
    QTest::newRow("quoted line break and a blank line")
        << QByteArray("\"two\nlines\",a\n\nlast,b\n") << QStringList{"1: two\nlines|a", "4: last|b"};
}

void CsvReaderTest::recordsInTurn()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("in.csv")));
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    // Closing flushes the buffered bytes, which the reader needs as it opens the file by name.
    out.close();
    CsvReader reader;
    QStringList records;
    QVERIFY2(reader.read(out.fileName(),
                         [&](const CsvReader::Record &record) {
                             records << described(record);
                             return true;
                         }),
             qPrintable(reader.error()));
    QCOMPARE(records, expected);
}

void CsvReaderTest::keptRecordsStayAsRead()
{
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("in.csv")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Each line is shorter than the one before, so text overwritten in place would show in the
    // kept copies.
    out.write("aaaa,bbbb\ncc,dd\ne,f\n");
    out.close();
    CsvReader reader;
    QList<CsvReader::Record> kept;
    QStringList fieldsKept;
    QVERIFY(reader.read(out.fileName(), [&](const CsvReader::Record &record) {
        kept << record;
        fieldsKept << record.fields.at(1);
        return true;
    }));
    // Described only after the last record is read, when any later overwriting has already
    // happened.
    QStringList keptDescribed;
    for (const CsvReader::Record &record : kept)
        keptDescribed << described(record);
    QCOMPARE(keptDescribed, (QStringList{"1: aaaa|bbbb", "2: cc|dd", "3: e|f"}));
    QCOMPARE(fieldsKept, (QStringList{"bbbb", "dd", "f"}));
}

QTEST_GUILESS_MAIN(CsvReaderTest)
#include "tst_CsvReader.moc"
