// The entry limit of a field counts characters, as the column does: pasted
// emoji are cut at the limit, whole.
#include "core/Characters.h"
#include "DataViewDriver.h"
#include "data/Definitions.h"

#include <QApplication>
#include <QClipboard>

class FieldLimitTest : public QObject
{
    Q_OBJECT

private slots:
    void pasteIsCutAtWholeCharacters_data();
    void pasteIsCutAtWholeCharacters();
};

void FieldLimitTest::pasteIsCutAtWholeCharacters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typedFirst");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("stored");
    // One character to the user and to the column, but two UTF-16 units in a QString, so 15 of
    // them have a size() of 30. A limit counted in units would cut them too early or through the
    // middle.
    const QString corn = QString::fromUtf8("🌽");
    QTest::newRow("40 emoji into the zip code") << "zip_code" << "" << corn.repeated(40) << corn.repeated(15);
    QTest::newRow("15 emoji fill the zip code") << "zip_code" << "" << corn.repeated(15) << corn.repeated(15);
    // 14 letters leave room for one character of the 15, so one whole emoji is kept and the other
    // two are dropped.
    QTest::newRow("emoji after letters") << "zip_code" << "abcdefghijklmn" << corn.repeated(3)
                                         << "abcdefghijklmn" + corn;
    QTest::newRow("40 emoji fill the last name") << "last_name" << "" << corn.repeated(41) << corn.repeated(40);
    QTest::newRow("letters beyond the limit") << "zip_code" << "" << QString(20, 'x') << QString(15, 'x');
}

void FieldLimitTest::pasteIsCutAtWholeCharacters()
{
    QFETCH(QString, field);
    QFETCH(QString, typedFirst);
    QFETCH(QString, pasted);
    QFETCH(QString, stored);
    DataViewBuffer buffer(Definitions::d_producer_info());
    buffer.insertrow(0);
    DataViewDriver driver(buffer, DataViewDriver::Presentation::Form, QSize(1200, 500));
    QVERIFY(driver.ready);
    driver.click(1, field);
    auto *line = qobject_cast<QLineEdit *>(driver.widget->activeEditor());
    QVERIFY(line);
    // Typed before the paste, so the pasted text joins it at the cursor and the limit applies to
    // both together.
    driver.type(typedFirst);
    QApplication::clipboard()->setText(pasted);
    line->paste();
    QCOMPARE(line->text(), stored);
    driver.press(Qt::Key_Tab);
    // Tab commits the entry, and the buffer must hold the same text the editor showed. In the
    // UTF-8 round trip below, a lone surrogate would come back as a replacement character and fail
    // the comparison.
    QCOMPARE(buffer.getitemstring(1, field), stored);
    // No half of a surrogate pair is left to store.
    QCOMPARE(QString::fromUtf8(buffer.getitemstring(1, field).toUtf8()), stored);
    // Counted in characters, the unit of the column width.
    QVERIFY(Characters::count(stored) <= buffer.definition().column(field)->width);
}

QTEST_MAIN(FieldLimitTest)
#include "tst_FieldLimit.moc"
