/*
 * Checks how clicks and keys on a data view turn into stored values, cursor moves and messages,
 * with every test run once on a grid and once on a form. A typical test fills a buffer, puts a
 * driver over it, sends input through the driver, and then reads the buffer, the cursor and the
 * open editor to see what came of it. Where messages matter, a RecordingMessages is created before
 * the driver and its list of shown messages is counted. Buffers made in a test are declared ahead
 * of the driver, which refers to them until it is destroyed.
 */
#include "DataViewDriver.h"
#include "data/Definitions.h"
#include "RecordingMessages.h"

#include <QSignalSpy>

using Presentation = DataViewDriver::Presentation;

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row
// added there, so the two names must be kept in step.
class DataViewEditingTest : public QObject
{
    Q_OBJECT

private slots:
    void operatorEntry_data();
    void operatorEntry();
    void refusedEntryStaysUntilCorrected_data() { addPresentationColumn(); }
    void refusedEntryStaysUntilCorrected();
    void escapeDropsEntry_data() { addPresentationColumn(); }
    void escapeDropsEntry();
    void typingReplacesValue_data() { addPresentationColumn(); }
    void typingReplacesValue();
    void acceptTextCommitsOpenEntry_data() { addPresentationColumn(); }
    void acceptTextCommitsOpenEntry();
    void leavingTheControlCommits_data() { addPresentationColumn(); }
    void leavingTheControlCommits();
    void tabOrder_data();
    void tabOrder();
    void lastFieldKeepsCursor_data() { addPresentationColumn(); }
    void lastFieldKeepsCursor();
    void fieldsOutsideTabOrderTakeNoCursor_data() { addPresentationColumn(); }
    void fieldsOutsideTabOrderTakeNoCursor();
    void dropDownShowsNameStoresCode_data() { addPresentationColumn(); }
    void dropDownShowsNameStoresCode();
    void editMaskRoundTrip_data();
    void editMaskRoundTrip();
    void readOnlyNeverEdits_data() { addPresentationColumn(); }
    void readOnlyNeverEdits();
    void editorFollowsItsRow_data() { addPresentationColumn(); }
    void editorFollowsItsRow();

private:
    // Kept out of the private slots section, since Qt Test would otherwise run it as a test of its
    // own.
    static void addPresentationColumn();
};

namespace {

// Compared word for word with the message shown for a negative liability, so it has to change
// together with the rule's text.
const QString liabilityMessage = QStringLiteral("You must enter 0 or a number > 0");

// The tag begins or forms the name of each data row, and so tells in a failure report which
// presentation was running.
const QList<std::pair<const char *, Presentation>> presentations = {{"grid", Presentation::Grid},
                                                                     {"form", Presentation::Form}};

// Three crop years of history with figures in every field.
std::unique_ptr<DataViewBuffer> cropHistory()
{
    auto buffer = std::make_unique<DataViewBuffer>(Definitions::d_farm_info());
    for (int year : {1997, 1998, 1999}) {
        const long row = buffer->insertrow(0);
        buffer->setitem(row, "year", std::int32_t(year));
        // Amounts grow with the row number, so a value read from the wrong row shows up: liability
        // is 100, 200, 300 and premium 10, 20, 30. Several tests rely on these figures as the
        // value before an entry.
        buffer->setitem(row, "liability", Decimal(100 * row));
        buffer->setitem(row, "premium", Decimal(10 * row));
        buffer->setitem(row, "indemnity", Decimal(0));
        buffer->setitem(row, "acres_plt", Decimal(40));
        buffer->setitem(row, "yield", Decimal(12));
    }
    return buffer;
}

// Puts row and column in one string, such as "1:premium", so that a single comparison checks both
// and a failure prints where the cursor really was.
QString cursor(const DataViewBuffer &buffer)
{
    return QStringLiteral("%1:%2").arg(buffer.getrow()).arg(buffer.getcolumnname());
}

// A form-agnostic definition whose tab order differs from the field order:
// b, d, a, e are reached in that order; c is shown outside the tab order and
// h is in the tab order but hidden.
std::shared_ptr<const DataViewDefinition> shuffledTabOrder(DataViewDefinition::Presentation presentation)
{
    DataViewDefinition d;
    d.name = QStringLiteral("d_shuffled");
    d.updateTable = QStringLiteral("shuffled");
    d.presentation = presentation;
    for (const char *name : {"a", "b", "c", "d", "e", "h"})
        d.columns << DataViewColumn::text(name, 10);
    // The number is the place in the tab order and the flag after it hides the field. Sorted, this
    // gives b 10, d 20, h 25, a 30, e 40; h drops out as hidden and c, at 0, is not in the order.
    d.fields = {{"a", "A", 30, false, DataViewEditStyle::entry(10), {}},
                {"b", "B", 10, false, DataViewEditStyle::entry(10), {}},
                {"c", "C", 0, false, DataViewEditStyle::entry(10), {}},
                {"d", "D", 20, false, DataViewEditStyle::entry(10), {}},
                {"e", "E", 40, false, DataViewEditStyle::entry(10), {}},
                {"h", "H", 25, true, DataViewEditStyle::entry(10), {}}};
    return std::make_shared<const DataViewDefinition>(d);
}

} // namespace

// Adds one row per presentation. A test that needs further columns declares the presentation
// column itself, because all columns must exist before the first row is added.
void DataViewEditingTest::addPresentationColumn()
{
    QTest::addColumn<Presentation>("presentation");
    for (const auto &[tag, presentation] : presentations)
        QTest::newRow(tag) << presentation;
}

void DataViewEditingTest::operatorEntry_data()
{
    QTest::addColumn<Presentation>("presentation");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored"); // empty: null
    QTest::addColumn<QString>("message"); // empty: any message
    struct Case
    {
        const char *tag;
        QString typed;
        bool accepted;
        QString stored;
        QString message;
    };
    // The liability of row 1 is 100 beforehand, so the refused cases expect 100 to be still
    // stored. A cleared entry is accepted and becomes null, which is not the same as the zero of
    // the case above it.
    const QList<Case> cases = {
        {"amount", "1250", true, "1250", {}},
        {"zero", "0", true, "0", {}},
        {"decimals", "1250.75", true, "1250.75", {}},
        {"cleared", "", true, {}, {}},
        {"negative", "-5", false, "100", liabilityMessage},
        {"not a number", "12x", false, "100", {}},
    };
    // Two presentations with six cases each give twelve rows, named like "grid, cleared".
    for (const auto &[tag, presentation] : presentations) {
        for (const Case &c : cases)
            QTest::addRow("%s, %s", tag, c.tag) << presentation << c.typed << c.accepted << c.stored << c.message;
    }
}

void DataViewEditingTest::operatorEntry()
{
    QFETCH(Presentation, presentation);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    RecordingMessages messages;
    DataViewDriver driver(cropHistory(), presentation);
    QVERIFY(driver.ready);
    DataViewBuffer &buffer = driver.buffer;

    // One click both moves the cursor and opens the editor, which starts out with the stored
    // value.
    driver.click(1, "liability");
    QVERIFY(driver.widget->activeEditor());
    QCOMPARE(driver.editorText(), buffer.getitemstring(1, "liability"));
    // Typing an empty string would send no key at all and leave the old value in the editor, so
    // clearing needs a key of its own.
    if (typed.isEmpty())
        driver.press(Qt::Key_Delete); // the value is selected when the editor opens
    else
        driver.type(typed);
    driver.press(Qt::Key_Return);

    // An empty expectation stands for null and is tested apart, as there is no decimal to compare
    // with.
    if (stored.isEmpty())
        QVERIFY(buffer.getitem(1, "liability").isNull());
    else
        QCOMPARE(buffer.getitemdecimal(1, "liability"), Decimal::fromString(stored));
    if (accepted) {
        QVERIFY(messages.shown.isEmpty());
        // Enter moves on to the next field in tab order, ready for typing.
        QCOMPARE(cursor(buffer), QStringLiteral("1:premium"));
        QVERIFY(driver.widget->activeEditor());
        QCOMPARE(driver.editorText(), buffer.getitemstring(1, "premium"));
    } else {
        // One refusal shows exactly one message. Its wording is checked where the case gives one;
        // for "12x" it merely has to be non-empty.
        QCOMPARE(messages.shown.size(), 1);
        if (!message.isEmpty())
            QCOMPARE(messages.shown.first().text, message);
        QVERIFY(!messages.shown.first().text.isEmpty());
        QCOMPARE(cursor(buffer), QStringLiteral("1:liability"));
        QVERIFY(driver.widget->activeEditor());
        // The refused text stays in the editor as typed, though the buffer still holds the old
        // value.
        QCOMPARE(driver.editorText(), typed);
    }
}

void DataViewEditingTest::refusedEntryStaysUntilCorrected()
{
    QFETCH(Presentation, presentation);
    RecordingMessages messages;
    DataViewDriver driver(cropHistory(), presentation);
    QVERIFY(driver.ready);
    DataViewBuffer &buffer = driver.buffer;

    driver.click(1, "liability");
    driver.type("-5");
    driver.press(Qt::Key_Tab);
    // The message count is followed step by step: each attempt to leave adds one, so Tab makes it
    // 1, the click 2 and the arrow key 3.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(driver.editorText(), QStringLiteral("-5"));

    // Neither a click on another row nor an arrow key gets past the refused entry.
    driver.click(3, "premium");
    QCOMPARE(messages.shown.size(), 2);
    driver.press(Qt::Key_Down);
    QCOMPARE(messages.shown.size(), 3);
    QCOMPARE(cursor(buffer), QStringLiteral("1:liability"));
    QCOMPARE(driver.editorText(), QStringLiteral("-5"));
    QCOMPARE(buffer.getitemdecimal(1, "liability"), Decimal(100));

    // Selecting everything first makes the next key replace the refused "-5"; without it the 5
    // would be added to that text.
    driver.press(Qt::Key_A, Qt::ControlModifier);
    driver.type("5");
    driver.press(Qt::Key_Tab);
    // The count stays at 3, which shows that the corrected entry was taken without another
    // message.
    QCOMPARE(messages.shown.size(), 3);
    QCOMPARE(buffer.getitemdecimal(1, "liability"), Decimal(5));
    QCOMPARE(cursor(buffer), QStringLiteral("1:premium"));
}

void DataViewEditingTest::escapeDropsEntry()
{
    QFETCH(Presentation, presentation);
    RecordingMessages messages;
    DataViewDriver driver(cropHistory(), presentation);
    QVERIFY(driver.ready);
    DataViewBuffer &buffer = driver.buffer;
    // The spy is attached after the history has been filled in, so the program's own setitem calls
    // are not counted.
    QSignalSpy changes(&buffer, &DataViewBuffer::itemChanged);

    driver.click(2, "premium");
    driver.type("999");
    driver.press(Qt::Key_Escape);
    QVERIFY(!driver.widget->activeEditor());
    QCOMPARE(buffer.getitemdecimal(2, "premium"), Decimal(20));
    // Comparing the value alone would miss an entry that was stored and then put back; the absence
    // of change signals rules that out.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(cursor(buffer), QStringLiteral("2:premium"));
    // The keyboard stays with the control, on the same field.
    driver.type("7");
    driver.press(Qt::Key_Return);
    // The key typed after Escape opens the editor afresh and replaces the 20 of row 2, giving 7
    // and not 207.
    QCOMPARE(buffer.getitemdecimal(2, "premium"), Decimal(7));
    QVERIFY(messages.shown.isEmpty());
}

void DataViewEditingTest::typingReplacesValue()
{
    QFETCH(Presentation, presentation);
    DataViewDriver driver(cropHistory(), presentation);
    QVERIFY(driver.ready);
    DataViewBuffer &buffer = driver.buffer;

    // The program puts the cursor on a field; the operator just types.
    buffer.setrow(2);
    buffer.setcolumn("acres_plt");
    driver.widget->setFocus();
    // Receiving the focus does not open an editor by itself, so the first typed key has to do it.
    QVERIFY(!driver.widget->activeEditor());
    // The 7 opens the editor and replaces the stored 40, and the 5 then goes to that editor: the
    // result is 75, not 4075.
    driver.type("75");
    QCOMPARE(driver.editorText(), QStringLiteral("75"));
    driver.press(Qt::Key_Enter);
    QCOMPARE(buffer.getitemdecimal(2, "acres_plt"), Decimal(75));
    // Production was never set by the test. It is computed, here from the new 75 acres and the
    // yield of 12, and must follow the edit at once.
    QCOMPARE(buffer.getitemdecimal(2, "production"), Decimal(900));
}

void DataViewEditingTest::acceptTextCommitsOpenEntry()
{
    QFETCH(Presentation, presentation);
    RecordingMessages messages;
    DataViewDriver driver(cropHistory(), presentation);
    QVERIFY(driver.ready);
    DataViewBuffer &buffer = driver.buffer;
    // With no entry open there is nothing to refuse, so the call succeeds.
    QVERIFY(driver.widget->acceptText()); // nothing open

    driver.click(3, "liability");
    driver.type("-1");
    // A refused entry makes the call return false and leaves the editor open with its text, while
    // row 3 keeps its 300. A caller must look at the result before going on.
    QVERIFY(!driver.widget->acceptText());
    QCOMPARE(driver.editorText(), QStringLiteral("-1"));
    QCOMPARE(buffer.getitemdecimal(3, "liability"), Decimal(300));

    driver.press(Qt::Key_A, Qt::ControlModifier);
    driver.type("310");
    QVERIFY(driver.widget->acceptText());
    QVERIFY(!driver.widget->activeEditor());
    QCOMPARE(buffer.getitemdecimal(3, "liability"), Decimal(310));
    // The one message comes from the refused -1; taking 310 adds none.
    QCOMPARE(messages.shown.size(), 1);
}

void DataViewEditingTest::leavingTheControlCommits()
{
    QFETCH(Presentation, presentation);
    RecordingMessages messages;
    DataViewDriver driver(cropHistory(), presentation);
    QVERIFY(driver.ready);
    DataViewBuffer &buffer = driver.buffer;

    driver.click(1, "yield");
    driver.type("33");
    QTest::mouseClick(driver.other, Qt::LeftButton);
    // Waits for the editor to close, as that may take a turn of the event loop after the focus has
    // moved.
    QTRY_VERIFY(!driver.widget->activeEditor());
    QCOMPARE(buffer.getitemdecimal(1, "yield"), Decimal(33));

    driver.click(1, "liability");
    driver.type("-5");
    QTest::mouseClick(driver.other, Qt::LeftButton);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(driver.widget->activeEditor());
    // The focus goes back to the refused entry.
    QTRY_COMPARE(QApplication::focusWidget(), driver.widget->activeEditor());
    QCOMPARE(driver.editorText(), QStringLiteral("-5"));
}

void DataViewEditingTest::tabOrder_data()
{
    QTest::addColumn<Presentation>("presentation");
    QTest::addColumn<std::shared_ptr<const DataViewDefinition>>("definition");
    QTest::addColumn<QString>("hiddenAtRunTime");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("forward");  // from the first field of row 1
    QTest::addColumn<QStringList>("backward"); // from the last of `forward`
    // The walk starts on year in row 1. Production is passed over as it takes no cursor, and after
    // yield, the last field, the walk goes on with year in row 2.
    const QStringList history = {"1:liability", "1:premium", "1:indemnity", "1:acres_plt", "1:yield", "2:year",
                                 "2:liability"};
    // Going back starts from 2:liability, where the forward walk ended, and crosses the row
    // boundary from 2:year to 1:yield.
    const QStringList historyBack = {"2:year", "1:yield", "1:acres_plt"};
    for (const auto &[tag, presentation] : presentations) {
        // The made-up definitions get the presentation of the widget that shows them; the crop
        // history uses one definition for both.
        const auto kind = presentation == Presentation::Grid ? DataViewDefinition::Presentation::Grid
                                                             : DataViewDefinition::Presentation::Form;
        for (bool editing : {true, false}) {
            const char *mode = editing ? "editing" : "moving";
            QTest::addRow("%s, %s, crop history", tag, mode)
                << presentation << Definitions::d_farm_info() << QString() << editing << history << historyBack;
            // The start is b in row 1, the lowest tab position, so the first Tab reaches d.
            // Neither c nor h may turn up in either direction.
            QTest::addRow("%s, %s, shuffled", tag, mode)
                << presentation << shuffledTabOrder(kind) << QString() << editing
                << QStringList{"1:d", "1:a", "1:e", "2:b", "2:d"} << QStringList{"2:b", "1:e", "1:a"};
            // Here d is hidden in the buffer while the definition still lists it, so b is followed
            // directly by a. Backwards from 2:a the same gap is skipped.
            QTest::addRow("%s, %s, shuffled with a field hidden", tag, mode)
                << presentation << shuffledTabOrder(kind) << QStringLiteral("d") << editing
                << QStringList{"1:a", "1:e", "2:b", "2:a"} << QStringList{"2:b", "1:e", "1:a"};
        }
    }
}

void DataViewEditingTest::tabOrder()
{
    QFETCH(Presentation, presentation);
    QFETCH(std::shared_ptr<const DataViewDefinition>, definition);
    QFETCH(QString, hiddenAtRunTime);
    QFETCH(bool, editing);
    QFETCH(QStringList, forward);
    QFETCH(QStringList, backward);
    RecordingMessages messages;
    // Three rows are inserted although the walks end in row 2, so the stop at the very last field
    // plays no part here.
    DataViewBuffer buffer(definition);
    for (int i = 0; i < 3; ++i)
        buffer.insertrow(0);
    if (!hiddenAtRunTime.isEmpty())
        buffer.setVisible(hiddenAtRunTime, false);
    DataViewDriver driver(buffer, presentation);
    QVERIFY(driver.ready);

    // This is year for the crop history and b for the shuffled definition. The field hidden by
    // some rows is d, so the start is visible in each case.
    const QString first = definition->tabFields().first().name;
    if (editing) {
        driver.click(1, first);
        QVERIFY(driver.widget->activeEditor());
    } else {
        // Placing the cursor from the program leaves the editor closed, which is the starting
        // point for the moving mode.
        buffer.setrow(1);
        buffer.setcolumn(first);
        driver.widget->setFocus();
    }
    QStringList reached;
    for (int i = 0; i < forward.size(); ++i) {
        driver.press(Qt::Key_Tab);
        reached << cursor(buffer);
        // Tab keeps the mode it started in: from an open editor it opens one on the next field,
        // and without an editor it only moves the cursor.
        QCOMPARE(bool(driver.widget->activeEditor()), editing);
    }
    QCOMPARE(reached, forward);
    reached.clear();
    for (int i = 0; i < backward.size(); ++i) {
        // Qt reports Shift+Tab as the Backtab key with the Shift modifier still set, so both are
        // sent.
        driver.press(Qt::Key_Backtab, Qt::ShiftModifier);
        reached << cursor(buffer);
    }
    QCOMPARE(reached, backward);
    // The rows were inserted without values, and passing through an empty field must not be
    // treated as an entry to refuse.
    QVERIFY(messages.shown.isEmpty());
}

void DataViewEditingTest::lastFieldKeepsCursor()
{
    QFETCH(Presentation, presentation);
    DataViewDriver driver(cropHistory(), presentation);
    QVERIFY(driver.ready);
    DataViewBuffer &buffer = driver.buffer;

    driver.click(3, "yield");
    driver.type("14");
    driver.press(Qt::Key_Return);
    QCOMPARE(buffer.getitemdecimal(3, "yield"), Decimal(14));
    QCOMPARE(cursor(buffer), QStringLiteral("3:yield"));
    // With no further field to go to, Return still stores the 14 but opens no editor, unlike in
    // the middle of a row.
    QVERIFY(!driver.widget->activeEditor());
    driver.press(Qt::Key_Tab);
    QCOMPARE(cursor(buffer), QStringLiteral("3:yield"));
    // Tab must not hand the focus to the other entry field in the window; it has to remain on the
    // control or something inside it.
    QVERIFY(driver.widget->hasFocus() || driver.widget->isAncestorOf(QApplication::focusWidget()));
}

void DataViewEditingTest::fieldsOutsideTabOrderTakeNoCursor()
{
    QFETCH(Presentation, presentation);
    DataViewDriver driver(cropHistory(), presentation);
    QVERIFY(driver.ready);
    DataViewBuffer &buffer = driver.buffer;
    QSignalSpy clicks(driver.widget, &DataViewWidget::clicked);

    driver.click(1, "premium");
    // Escape closes the editor but leaves the cursor on premium, so an editor found after the next
    // click could only come from that click.
    driver.press(Qt::Key_Escape);
    // The computed production is shown but never edited: the click only makes
    // its row current, the cursor stays in its column.
    driver.click(2, "production");
    QVERIFY(!driver.widget->activeEditor());
    // The row comes from the click on production and the column from the earlier click on premium.
    QCOMPARE(cursor(buffer), QStringLiteral("2:premium"));
    QCOMPARE(buffer.getclickedrow(), 2L);
    // Both clicks are reported, the one on the computed field included, and the signal carries the
    // row number.
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks.last().first().toLongLong(), 2LL);
    // Hidden fields are not drawn at all.
    QVERIFY(driver.widget->fieldRect(1, "ssn_taxid").isEmpty());
    QVERIFY(driver.widget->fieldRect(1, "crop_code").isEmpty());
}

void DataViewEditingTest::dropDownShowsNameStoresCode()
{
    QFETCH(Presentation, presentation);
    DataViewBuffer buffer(Definitions::d_producer_info());
    // The child buffer belongs to the state column and supplies both the list of the drop-down and
    // the name shown for a code. The pointer is checked before use, as it comes from a lookup by
    // column name.
    DataViewBuffer *states = buffer.getchild("state_code");
    QVERIFY(states);
    for (const auto &[code, name] : {std::pair{"27", "Minnesota"}, {"38", "North Dakota"}, {"46", "South Dakota"}}) {
        const long row = states->insertrow(0);
        states->setitem(row, "state_code", code);
        states->setitem(row, "state_name", name);
    }
    buffer.insertrow(0);
    buffer.setitem(1, "state_code", "46");
    DataViewDriver driver(buffer, presentation, QSize(1000, 400));
    QVERIFY(driver.ready);

    driver.click(1, "state_code");
    auto *combo = qobject_cast<QComboBox *>(driver.widget->activeEditor());
    QVERIFY(combo);
    QStringList listed;
    for (int i = 0; i < combo->count(); ++i)
        listed << combo->itemText(i);
    // The items are expected as names, in the order in which the child rows were inserted.
    QCOMPARE(listed, (QStringList{"Minnesota", "North Dakota", "South Dakota"}));
    QCOMPARE(combo->currentText(), QStringLiteral("South Dakota"));

    driver.press(Qt::Key_Up);
    // The stored 46 selects the third item, so one step up lands on the second, code 38.
    QCOMPARE(combo->currentText(), QStringLiteral("North Dakota"));
    driver.press(Qt::Key_Return);
    // Return stores the code, not the name picked; the display text is then looked up from it
    // again.
    QCOMPARE(buffer.getitemstring(1, "state_code"), QStringLiteral("38"));
    QCOMPARE(buffer.getitemdisplay(1, "state_code").text, QStringLiteral("North Dakota"));
    QCOMPARE(cursor(buffer), QStringLiteral("1:county_name"));
}

void DataViewEditingTest::editMaskRoundTrip_data()
{
    QTest::addColumn<Presentation>("presentation");
    QTest::addColumn<QString>("typed");  // "": cleared
    QTest::addColumn<QString>("stored"); // "": null; the value before when refused
    QTest::addColumn<QString>("shown");  // in the editor afterwards
    QTest::addColumn<bool>("accepted");
    for (const auto &[tag, presentation] : presentations) {
        // The operator types digits alone; the brackets and the dash of the pattern are part of
        // what is stored.
        QTest::addRow("%s, ten digits", tag)
            << presentation << "6055551234" << "(605)555-1234" << "(605)555-1234" << true;
        // Three digits do not fill the pattern, so the entry is refused: the earlier number stays
        // stored and the editor keeps "(605)-".
        QTest::addRow("%s, too few digits", tag) << presentation << "605" << "(701)555-0000" << "(605)-" << false;
        // Clearing is accepted although no digit place is filled. The value becomes null, and the
        // reopened editor shows just the fixed characters "()-".
        QTest::addRow("%s, cleared", tag) << presentation << "" << "" << "()-" << true;
    }
}

void DataViewEditingTest::editMaskRoundTrip()
{
    QFETCH(Presentation, presentation);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(bool, accepted);
    RecordingMessages messages;
    DataViewBuffer buffer(Definitions::d_company_info());
    buffer.insertrow(0);
    buffer.setitem(1, "company_ph", "(701)555-0000");
    DataViewDriver driver(buffer, presentation, QSize(1000, 400));
    QVERIFY(driver.ready);

    driver.click(1, "company_ph");
    // The editor starts with the stored number, so a Delete clears all of it and typed digits
    // replace it.
    QCOMPARE(driver.editorText(), QStringLiteral("(701)555-0000"));
    if (typed.isEmpty())
        driver.press(Qt::Key_Delete);
    else
        driver.type(typed);
    QVERIFY(driver.widget->acceptText() == accepted);
    QCOMPARE(messages.shown.size(), accepted ? 0 : 1);
    QCOMPARE(buffer.getitemstring(1, "company_ph"), stored.isEmpty() ? QString() : stored);
    // After an accepted entry the editor has closed and needs another click, whereas a refused one
    // is still open and is read as it stands.
    if (accepted) {
        // Opened again, the editor shows the stored value in the pattern.
        driver.click(1, "company_ph");
        QVERIFY(driver.widget->activeEditor());
    }
    QCOMPARE(driver.editorText(), shown);
}

void DataViewEditingTest::readOnlyNeverEdits()
{
    QFETCH(Presentation, presentation);
    DataViewBuffer buffer(Definitions::d_select_producer());
    for (const char *name : {"Ada", "Bert", "Cleo"}) {
        const long row = buffer.insertrow(0);
        buffer.setitem(row, "first_name", name);
        buffer.setitem(row, "ssn_taxid", QStringLiteral("50000000%1").arg(row));
    }
    DataViewDriver driver(buffer, presentation, QSize(1000, 600));
    QVERIFY(driver.ready);
    QSignalSpy clicks(driver.widget, &DataViewWidget::clicked);
    QSignalSpy doubleClicks(driver.widget, &DataViewWidget::doubleClicked);
    QSignalSpy changes(&buffer, &DataViewBuffer::itemChanged);

    driver.click(2, "first_name");
    QCOMPARE(buffer.getclickedrow(), 2L);
    QCOMPARE(buffer.getrow(), 2L);
    // A function key, a letter, Return and Space are all tried, since different keys may start an
    // edit; none of them may open an editor here.
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_X, Qt::Key_Return, Qt::Key_Space})
        driver.press(key);
    driver.doubleClick(2, "ssn_taxid");
    QVERIFY(!driver.widget->activeEditor());
    QCOMPARE(changes.count(), 0);
    QCOMPARE(doubleClicks.count(), 1);
    // The double click is still reported with its row, although the field cannot be edited.
    QCOMPARE(doubleClicks.first().first().toLongLong(), 2LL);

    // The keyboard moves the current row all the same.
    driver.press(Qt::Key_Down);
    // One step down from row 2, where the clicks left the cursor.
    QCOMPARE(buffer.getrow(), 3L);

    // Below the last row there is no row to click.
    driver.clickAt(QPoint(20, driver.widget->rowArea()->height() - 5));
    // A click beside the rows is reported as row 0, in the buffer and in the signal, while the
    // current row stays at 3. Code handling clicks has to expect that 0.
    QCOMPARE(buffer.getclickedrow(), 0L);
    QCOMPARE(clicks.last().first().toLongLong(), 0LL);
    QCOMPARE(buffer.getrow(), 3L);
}

void DataViewEditingTest::editorFollowsItsRow()
{
    QFETCH(Presentation, presentation);
    RecordingMessages messages;
    DataViewBuffer buffer(Definitions::d_farm_info());
    for (int year : {1997, 1998, 1999}) {
        const long row = buffer.insertrow(0);
        buffer.setitem(row, "year", std::int32_t(year));
    }
    DataViewDriver driver(buffer, presentation, QSize(1000, 600));
    QVERIFY(driver.ready);

    driver.click(3, "liability");
    driver.type("77");
    // The program inserts a row above the one being edited.
    buffer.insertrow(1);
    QVERIFY(driver.widget->activeEditor());
    // The row being edited has moved from 3 to 4, and the open editor must lie exactly over the
    // field's new place.
    QCOMPARE(driver.widget->activeEditor()->geometry(), driver.widget->fieldRect(4, "liability"));
    driver.press(Qt::Key_Return);
    QCOMPARE(buffer.getitemdecimal(4, "liability"), Decimal(77));
    // Row 3 now holds the record that was row 2 before. A value here would mean the entry was
    // stored under its old row number.
    QVERIFY(buffer.getitem(3, "liability").isNull());

    // Deleting the row being edited drops its entry.
    driver.click(2, "premium");
    driver.type("5");
    buffer.deleterow(2);
    QVERIFY(!driver.widget->activeEditor());
    QCOMPARE(buffer.rowcount(), 3L);
    // Four rows less one leaves three, and each is checked so that the dropped 5 cannot have
    // landed in a neighbouring row.
    for (long row = 1; row <= 3; ++row)
        QVERIFY(buffer.getitem(row, "premium").isNull());
    QVERIFY(messages.shown.isEmpty());
}

// The tests need a QApplication with real windows, as the driver waits for its window to become
// active before any input is sent.
QTEST_MAIN(DataViewEditingTest)
#include "tst_DataViewEditing.moc"

