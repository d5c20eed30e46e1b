// The dBase reader on tables written here and on damaged copies of them, and
// the import of a rate file into a data view buffer through it.
#include "data/DataViewBuffer.h"
#include "reference/DbfImporter.h"
#include "reference/DbfReader.h"
#include "reference/DbfWriter.h"
#include "data/Definitions.h"
#include "RecordingMessages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

using Field = DbfReader::Field;
using Rows = QList<QStringList>;

// Every record's values as text, "<null>" for null, "|" between fields.
QStringList readAll(DbfReader &reader)
{
    // Any result other than Record ends the loop, so a failure partway looks like the end of the
    // table here. Callers notice it because the list they compare comes out too short.
    QStringList records;
    QList<CellValue> values;
    while (reader.next(&values) == DbfReader::Next::Record) {
        QStringList texts;
        for (const CellValue &value : values)
            texts << (value.isNull() ? QStringLiteral("<null>") : value.toText());
        records << texts.join(QLatin1Char('|'));
    }
    return records;
}

// A file that cannot be opened gives an empty array, the same as an empty file. Callers patch
// bytes at fixed offsets, so they rely on the table having been written just before.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate matters because tests reuse file names: without it the tail of a longer earlier file
// would stay behind a shorter one. The result is true only if every byte was accepted, and the
// file is closed on return, before a reader opens it.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Stores the low byte first, the order of the dBase header: 4000 is 0x0FA0 and becomes A0 0F. It
// overwrites in place, so bytes must already reach past at + 1.
void putUint16(QByteArray &bytes, int at, unsigned value)
{
    bytes[at] = char(value & 0xff);
    bytes[at + 1] = char((value >> 8) & 0xff);
}

// Same byte order as putUint16, over four bytes: 1000000 is 0x000F4240 and becomes 40 42 0F 00.
void putUint32(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

// A small table: header 32 + 2 * 32 + 1 = 97 bytes, records of 1 + 4 + 6 = 11
// bytes, three of them, and the end-of-file mark.
const QList<Field> smallFields = {{QStringLiteral("NAME"), 'C', 4, 0}, {QStringLiteral("AMOUNT"), 'N', 6, 2}};
const Rows smallRows = {{"ab", "1.50"}, {"cd", "-2.25"}, {"ef", "3"}};
// These two lengths follow from smallFields by hand. The damage offsets and the expected messages
// depend on them, so a change to the fields has to be carried through all of them.
const int smallHeader = 97;
const int smallRecord = 11;

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot it is named after. All tests share m_dir, so a test that writes a name again
// replaces the earlier table.
class DbfReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryFieldType();
    void versions_data();
    void versions();
    void damagedHeaders_data();
    void damagedHeaders();
    void badValues_data();
    void badValues();
    void codePageFile();
    void readsFromADevice();
    void importsIntoABuffer();
    void importRefusesAValueThatDoesNotFit();

private:
    QString write(const QString &name, const QList<Field> &fields, const Rows &rows);

    QTemporaryDir m_dir;
};

// Writes a table into the shared directory and returns its path, or an empty string after logging
// the writer's error. After a first failure the remaining rows are skipped.
QString DbfReaderTest::write(const QString &name, const QList<Field> &fields, const Rows &rows)
{
    const QString path = m_dir.filePath(name);
    DbfWriter writer;
    bool written = writer.create(path, fields);
    for (const QStringList &row : rows)
        written = written && writer.append(row);
    // close() stands first so that it runs even when an earlier step failed; the other way round,
    // && would skip it.
    written = writer.close() && written;
    if (!written)
        qWarning("%s", qPrintable(writer.error()));
    return written ? path : QString();
}

void DbfReaderTest::readsEveryFieldType()
{
    const QList<Field> fields = {{QStringLiteral("CODE"), 'C', 6, 0},   {QStringLiteral("COUNT"), 'N', 5, 0},
                                 {QStringLiteral("AMOUNT"), 'N', 9, 3}, {QStringLiteral("RATIO"), 'F', 12, 4},
                                 {QStringLiteral("DAY"), 'D', 8, 0},    {QStringLiteral("FLAG"), 'L', 1, 0}};
    const QString path = write(QStringLiteral("types.dbf"), fields,
                               {{" 017", "42", "-0.075", "1.5E+2", "2026-03-15", "T"},
                                {"gone", "1", "1", "1", "2026-01-01", "F"},
                                {"", "", "", "", "", ""},
                                {"Zürich", "-7", ".5", "-0.0001", "19990101", "N"},
                                {"abc", "007", "123.456", "2", "", "?"}});
    QVERIFY(!path.isEmpty());
    // The second record is deleted.
    QByteArray bytes = fileBytes(path);
    // The header is 32 + 192 + 1 = 225 bytes and a record is 42, the first 1 being the deletion
    // flag. The second record therefore starts at byte 267, and a star there marks it deleted.
    const int header = 32 + 6 * 32 + 1;
    const int record = 1 + 6 + 5 + 9 + 12 + 8 + 1;
    bytes[header + record] = '*';
    QVERIFY(writeBytes(path, bytes));

    DbfReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(reader.fields().size(), 6);
    QCOMPARE(reader.fields().at(2).name, QStringLiteral("AMOUNT"));
    QCOMPARE(reader.fields().at(2).type, 'N');
    QCOMPARE(reader.fields().at(2).decimals, 3);
    // The count comes from the header and includes the deleted record, though readAll returns only
    // four.
    QCOMPARE(reader.recordCount(), 5);
    // Leading blanks of text stay, numbers keep their digits as written,
    // blank fields are null, logicals read as T or F.
    QCOMPARE(readAll(reader), (QStringList{" 017|42|-0.075|1.5E+2|2026-03-15|T",
                                           "<null>|<null>|<null>|<null>|<null>|<null>",
                                           "Z\u00fcrich|-7|.5|-0.0001|1999-01-01|F", "abc|007|123.456|2|<null>|<null>"}));
    // The deleted record counts as read although it was never handed out, so after a full pass
    // this equals recordCount().
    QCOMPARE(reader.recordsRead(), 5);
    QVERIFY(!reader.readPastEnd());
}

// The byte 0x8B appears with and without a memo file, since neither case may keep a table without
// memo fields from being read.
void DbfReaderTest::versions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("memoFile");
    QTest::addColumn<bool>("readable");

    QTest::newRow("dBase III") << 0x03 << false << true;
    QTest::newRow("dBase III with memo file") << 0x83 << true << true;
    QTest::newRow("dBase IV with memo file") << 0x8B << true << true;
    QTest::newRow("dBase IV memo byte, no memo file") << 0x8B << false << true;
    QTest::newRow("Visual FoxPro") << 0x30 << false << false;
    QTest::newRow("dBase 7") << 0x04 << false << false;
    QTest::newRow("not a table") << 0x25 << false << false;
}

void DbfReaderTest::versions()
{
    QFETCH(int, version);
    QFETCH(bool, memoFile);
    QFETCH(bool, readable);
    const QString path = write(QStringLiteral("version.dbf"), smallFields, smallRows);
    QByteArray bytes = fileBytes(path);
    // Only the version byte changes; the layout stays that of the small table, so a refusal can
    // come from nothing else.
    bytes[0] = char(version);
    QVERIFY(writeBytes(path, bytes));
    const QString memo = m_dir.filePath(QStringLiteral("version.dbt"));
    // The directory outlives each row, so a memo file left by the row before would spoil the row
    // that needs none. On the first row there is nothing to remove, and the result is ignored.
    QFile::remove(memo);
    if (memoFile)
        QVERIFY(writeBytes(memo, QByteArray(512, '\0')));

    DbfReader reader;
    QCOMPARE(reader.open(path), readable);
    if (readable)
        QCOMPARE(readAll(reader), (QStringList{"ab|1.50", "cd|-2.25", "ef|3"}));
    else
        QVERIFY2(reader.error().contains(QLatin1String("is not a dBase III or IV table")), qPrintable(reader.error()));
}

// Each row pairs an edit of a good table with a fragment the error must contain. An empty fragment
// means the table must still be readable. The Damage type has to be the same here and in
// damagedHeaders(), because QFETCH checks it.
void DbfReaderTest::damagedHeaders_data()
{
    using Damage = std::function<void(QByteArray &)>;
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("cut inside the header") << Damage([](QByteArray &b) { b.truncate(20); }) << "is too short";
    // 60 bytes hold the fixed 32-byte part but not the 97 bytes the header claims for itself.
    QTest::newRow("cut inside the field list") << Damage([](QByteArray &b) { b.truncate(60); }) << "header length";
    QTest::newRow("header longer than the file")
        << Damage([](QByteArray &b) { putUint16(b, 8, 4000); }) << "header length of 4000 bytes";
    // One field needs at least 32 + 32 + 1 = 65 bytes of header, so 40 cannot hold any.
    QTest::newRow("header too short for a field")
        << Damage([](QByteArray &b) { putUint16(b, 8, 40); }) << "header length of 40 bytes";
    QTest::newRow("more records announced than held")
        << Damage([](QByteArray &b) { putUint32(b, 4, 1000000); }) << "cut short";
    // 2147483647 records of 11 bytes come to about 23.6 billion bytes, a size that does not fit in
    // 32 bits. The reader must still see that the file is too small.
    QTest::newRow("record count near the limit")
        << Damage([](QByteArray &b) { putUint32(b, 4, 0x7fffffff); }) << "cut short";
    // The same four bytes read as a signed number would be -1; the expected message asks for the
    // unsigned value.
    QTest::newRow("record count past the limit")
        << Damage([](QByteArray &b) { putUint32(b, 4, 0xffffffff); }) << "announces 4294967295 records";
    QTest::newRow("fewer records announced than held")
        << Damage([](QByteArray &b) { putUint32(b, 4, 1); }) << "announces 1 records, but the file holds 3";
    // Cuts at 97 + 22 + 5 = 124 bytes, leaving five of the third record's eleven.
    QTest::newRow("last record cut off")
        << Damage([](QByteArray &b) { b.truncate(smallHeader + 2 * smallRecord + 5); }) << "cut short";
    QTest::newRow("record length beyond the fields")
        << Damage([](QByteArray &b) { putUint16(b, 10, 200); }) << "records are 200 bytes long, but its fields take 11";
    QTest::newRow("record length short of the fields")
        << Damage([](QByteArray &b) { putUint16(b, 10, 3); }) << "records are 3 bytes long";
    // Byte 16 of a field's 32-byte entry is its width. With 255 for NAME the fields take 1 + 255 +
    // 6 = 262 bytes, while the header still says 11.
    QTest::newRow("huge character field")
        << Damage([](QByteArray &b) { b[32 + 16] = char(255); }) << "its fields take 262";
    QTest::newRow("character width in the decimals byte")
        << Damage([](QByteArray &b) { b[32 + 17] = char(200); }) << QString(); // ignored for C: readable
    QTest::newRow("number wider than dBase allows")
        << Damage([](QByteArray &b) { b[64 + 16] = char(200); }) << "200 digits wide";
    // AMOUNT is 6 wide, so 6 decimals leave no room for the point.
    QTest::newRow("decimals as wide as the number")
        << Damage([](QByteArray &b) { b[64 + 17] = char(6); }) << "6 decimals";
    QTest::newRow("field of width 0") << Damage([](QByteArray &b) { b[32 + 16] = 0; }) << "width of 0";
    QTest::newRow("field list without end mark")
        << Damage([](QByteArray &b) {
               // The new length of 96 covers just the two field entries, and the X makes sure no
               // end mark is found right behind them either.
               b[smallHeader - 1] = 'X';
               putUint16(b, 8, smallHeader - 1);
           })
        << "no end mark";
    // 0x0D is the end mark; in place of the first field's name it closes the list before any
    // field.
    QTest::newRow("no fields")
        << Damage([](QByteArray &b) { b[32] = 0x0D; }) << "has no fields";
    // Byte 11 of a field's entry, behind the 11-byte name, holds its type.
    QTest::newRow("memo field") << Damage([](QByteArray &b) { b[64 + 11] = 'M'; }) << "is a memo field";
    QTest::newRow("unknown field type") << Damage([](QByteArray &b) { b[64 + 11] = 'B'; }) << "type 'B'";
}

void DbfReaderTest::damagedHeaders()
{
    using Damage = std::function<void(QByteArray &)>;
    QFETCH(Damage, damage);
    QFETCH(QString, complaint);
    const QString good = write(QStringLiteral("good.dbf"), smallFields, smallRows);
    QByteArray bytes = fileBytes(good);
    // Guards the offsets used by the damage rows: 97 + 33 + 1 = 131 bytes. If the writer's layout
    // changed, the edits would hit other bytes than intended.
    QCOMPARE(bytes.size(), smallHeader + 3 * smallRecord + 1);
    damage(bytes);
    const QString path = m_dir.filePath(QStringLiteral("damaged.dbf"));
    QVERIFY(writeBytes(path, bytes));

    DbfReader reader;
    if (complaint.isEmpty()) {
        QVERIFY2(reader.open(path), qPrintable(reader.error()));
        QCOMPARE(readAll(reader).size(), 3);
    } else {
        QVERIFY(!reader.open(path));
        QVERIFY2(reader.error().contains(complaint), qPrintable(reader.error()));
        QVERIFY2(reader.error().contains(path), qPrintable(reader.error()));
        QList<CellValue> values;
        // After a refused open, next() must report Failed and not the end of the table, or a
        // caller could take the file for an empty one.
        QCOMPARE(reader.next(&values), DbfReader::Next::Failed);
    }
    QVERIFY(!reader.readPastEnd());
}

// Each value fits its width, so it reaches the file whole and the reader's message can quote it
// unchanged.
void DbfReaderTest::badValues_data()
{
    QTest::addColumn<char>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("two points") << 'N' << 6 << "1.2.3" << "is not a number";
    QTest::newRow("letters") << 'N' << 6 << "12a" << "is not a number";
    // dBase programs fill a numeric field with stars when the number is too wide for it.
    QTest::newRow("overflow stars") << 'N' << 6 << "******" << "is not a number";
    QTest::newRow("sign only") << 'F' << 6 << "-" << "is not a number";
    QTest::newRow("exponent without digits") << 'F' << 6 << "1E+" << "is not a number";
    QTest::newRow("exponent beyond any decimal") << 'F' << 10 << "1.5E+99999" << "is not a number";
    QTest::newRow("no such day") << 'D' << 8 << "20231341" << "is not a date";
    QTest::newRow("letters in a date") << 'D' << 8 << "2023AB01" << "is not a date";
    // Eight characters, so the length is right; a plain integer conversion would accept the sign.
    QTest::newRow("signed date") << 'D' << 8 << "+2023011" << "is not a date";
    QTest::newRow("logical") << 'L' << 1 << "X" << "is not a logical value";
}

void DbfReaderTest::badValues()
{
    QFETCH(char, type);
    QFETCH(int, width);
    QFETCH(QString, value);
    QFETCH(QString, complaint);
    // The writer refuses nothing of these: it writes the text as it is.
    const QString path = write(QStringLiteral("values.dbf"), {{QStringLiteral("NAME"), 'C', 3, 0},
                                                             {QStringLiteral("VALUE"), type, width, 0}},
                               {{"ok", type == 'D' ? "20260101" : type == 'L' ? "T" : "1"}, {"bad", value}});
    QVERIFY(!path.isEmpty());
    DbfReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QList<CellValue> values;
    // The first record holds a good value of the same type, which shows that the field itself is
    // readable and that the failure belongs to record 2.
    QCOMPARE(reader.next(&values), DbfReader::Next::Record);
    QCOMPARE(reader.next(&values), DbfReader::Next::Failed);
    // For the letters row this gives: path, record 2, field VALUE: "12a" is not a number. Passing
    // all three texts in one arg() call keeps a percent sign in one of them from being taken for a
    // placeholder.
    const QString expected = QStringLiteral("%1, record 2, field VALUE: \"%2\" %3").arg(path, value, complaint);
    QVERIFY2(reader.error().startsWith(expected), qPrintable(reader.error()));
}

void DbfReaderTest::codePageFile()
{
    const QList<Field> fields = {{QStringLiteral("NAME"), 'C', 8, 0}};
    const QString path = write(QStringLiteral("coded.dbf"), fields, {{QStringLiteral("abc")}});
    QByteArray bytes = fileBytes(path);
    const QByteArray utf8 = QStringLiteral("Zürich").toUtf8();
    // The text starts at byte 66, behind the 65-byte header and the deletion flag. In UTF-8 the
    // name takes 7 bytes, one more than its letters, and replaces 7 of the field's 8, so the file
    // keeps its length.
    bytes.replace(32 + 32 + 1 + 1, utf8.size(), utf8);
    QVERIFY(writeBytes(path, bytes));
    const QString codePage = m_dir.filePath(QStringLiteral("coded.cpg"));

    // With no .cpg file beside the table, each byte is read as one Latin-1 character, so the two
    // bytes of the ü come out as two characters.
    DbfReader latin;
    QVERIFY(latin.open(path));
    QCOMPARE(readAll(latin), QStringList{QString::fromLatin1(utf8)});

    // The table's bytes stay as they are; only this file with the same base name changes the
    // decoding. The line break after the name must not disturb it.
    QVERIFY(writeBytes(codePage, "UTF-8\n"));
    DbfReader unicode;
    QVERIFY(unicode.open(path));
    QCOMPARE(readAll(unicode), QStringList{QStringLiteral("Zürich")});
    QFile::remove(codePage);
}

void DbfReaderTest::readsFromADevice()
{
    const QString path = write(QStringLiteral("device.dbf"), smallFields, smallRows);
    // The caller opens the device. Declared before the reader, it is also destroyed after it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    DbfReader reader;
    QVERIFY2(reader.open(&file, QStringLiteral("rates from memory")), qPrintable(reader.error()));
    QCOMPARE(readAll(reader), (QStringList{"ab|1.50", "cd|-2.25", "ef|3"}));
    QVERIFY(!reader.readPastEnd());
}

void DbfReaderTest::importsIntoABuffer()
{
    // Field names and types other than the columns': taken by position and
    // converted to each column's type.
    const QList<Field> fields = {{QStringLiteral("A"), 'C', 2, 0},  {QStringLiteral("B"), 'N', 3, 0},
                                 {QStringLiteral("C"), 'C', 4, 0},  {QStringLiteral("D"), 'C', 3, 0},
                                 {QStringLiteral("E"), 'C', 3, 0},  {QStringLiteral("F"), 'N', 6, 3},
                                 {QStringLiteral("G"), 'C', 3, 0},  {QStringLiteral("H"), 'F', 10, 4},
                                 {QStringLiteral("I"), 'N', 10, 4}, {QStringLiteral("J"), 'N', 10, 4}};
    const QString path = write(QStringLiteral("import.dbf"), fields,
                               {{"46", "17", "2026", "026", "003", "0.745", "R05", "1.2345", "8.9995", "0.0745"},
                                {"38", "003", "2026", "026", "003", "0.750", "R01", "0", "-1.0005", "-0.0745"}});
    QVERIFY(!path.isEmpty());
    // The recorder is not passed to the buffer, so it has to exist before importfile() runs to
    // catch what is shown.
    RecordingMessages messages;
    DataViewBuffer buffer(Definitions::d_currates());
    buffer.setImporter(std::make_shared<DbfImporter>());
    QCOMPARE(buffer.importfile(path), 2L);
    QVERIFY(messages.shown.isEmpty());
    // Row numbers start at 1. The columns are listed in the order of the file's fields, so each
    // text lines up with the field it came from.
    const auto row = [&](long number) {
        QStringList values;
        for (const char *column : {"state_code", "county_code", "year", "type_code", "practice_code", "coverage",
                                   "r_span", "low_aph", "high_aph", "rate"})
            values << buffer.getitemstring(number, QLatin1String(column));
        return values.join(QLatin1Char('|'));
    };
    // Halves round away from zero, as PostgreSQL's NUMERIC does.
    QCOMPARE(row(1), QStringLiteral("46|17|2026|026|003|0.75|R05|1.235|9.000|0.075"));
    // The negative row tells rounding away from zero from rounding upward: -1.0005 becomes -1.001
    // and -0.0745 becomes -0.075, where rounding upward would give -1.000 and -0.074.
    QCOMPARE(row(2), QStringLiteral("38|003|2026|026|003|0.75|R01|0.000|-1.001|-0.075"));
}

void DbfReaderTest::importRefusesAValueThatDoesNotFit()
{
    // Ten text fields, one per column, each 4 wide. That lets 4600 into the file whole, so the
    // refusal comes from the two-character state code column and not from the table.
    QList<Field> fields = {{QStringLiteral("A"), 'C', 4, 0}};
    for (int i = 1; i < 10; ++i)
        fields.append({QStringLiteral("F%1").arg(i), 'C', 4, 0});
    const QString path = write(QStringLiteral("wide.dbf"), fields,
                               {{"46", "017", "2026", "026", "003", "0.75", "R05", "0", "1", "1"},
                                {"4600", "017", "2026", "026", "003", "0.75", "R05", "0", "1", "1"}});
    QVERIFY(!path.isEmpty());
    RecordingMessages messages;
    DataViewBuffer buffer(Definitions::d_currates());
    buffer.setImporter(std::make_shared<DbfImporter>());
    QCOMPARE(buffer.importfile(path), -1L);
    // The first record was good, yet no row remains: a failed import leaves nothing half loaded.
    QCOMPARE(buffer.rowcount(), 0L);
    // Exactly one message is expected, and it must name the record and quote the value so the user
    // can find it in the file.
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown.first().text.contains(QLatin1String("record 2")), qPrintable(messages.shown.first().text));
    QVERIFY2(messages.shown.first().text.contains(QLatin1String("\"4600\"")), qPrintable(messages.shown.first().text));
}

// Supplies a main() with a QCoreApplication, so the tests run without a display. The moc include
// below is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(DbfReaderTest)
#include "tst_DbfReader.moc"
