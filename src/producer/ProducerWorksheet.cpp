/*
 * Runs a producer worksheet: a header form for one producer above a grid of crop history rows,
 * with a rating chain that calculates from those rows. Edits flow from the controls into two
 * buffers, and header changes to the farming state or county are copied into the history rows.
 * Commands first call finishEdit, so typed text counts and the step for leaving the header has
 * run. Recalculating fills the chain and posts ue_display, which sets the result labels, completes
 * the record for the calculation window and decides whether printing is allowed. Saving,
 * discarding and closing treat both buffers together.
 */
#include "producer/ProducerWorksheet.h"

#include "data/BufferSave.h"
#include "producer/CalculationWindow.h"
#include "data/Connection.h"
#include "data/DataViewBuffer.h"
#include "dataview/DataViewFieldEditor.h"
#include "dataview/DataViewForm.h"
#include "dataview/DataViewFormView.h"
#include "dataview/DataViewGrid.h"
#include "dataview/DataViewTableView.h"
#include "data/Definitions.h"
#include "data/Globals.h"
#include "core/Messages.h"
#include "producer/ProducerRegister.h"
#include "rating/RatingChain.h"
#include "rating/RatingRecordLayout.h"
#include "shell/SheetHost.h"
#include "shell/SheetMenu.h"
#include "shell/UncommittedWork.h"
#include "data/WriteConflict.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QColor worksheetGrey(192, 192, 192);
// In seconds; showMessage takes milliseconds, hence the factor 1000 where it is used.
const int statusSeconds = 8;

// A widget is within itself, and a null widget is within nothing.
bool within(const QWidget *widget, const QWidget *area)
{
    // Popups and dialogs count as inside whatever widget they belong to.
    for (; widget; widget = widget->parentWidget()) {
        if (widget == area)
            return true;
    }
    return false;
}

// Text still in an open editor has not reached the buffer, so the buffer's own change flags do not
// show it.
bool editorChanged(const DataViewWidget *control)
{
    const QWidget *editor = control->activeEditor();
    return editor && !DataViewFieldEditor::isUnchanged(editor);
}

} // namespace

// The chain is built over *m_history, so m_history has to be declared before m_chain in the class:
// members are initialised in the order of their declaration, not of this list.
ProducerWorksheet::ProducerWorksheet(Connection &sqlca, SheetHost *host, RatingDisplay::Worksheet kind,
                                     const QString &headerName, const QString &historyName, QWidget *parent)
    : Sheet(sqlca, host, parent), m_kind(kind),
      m_header(std::make_unique<DataViewBuffer>(Definitions::d_producer_info())),
      m_history(std::make_unique<DataViewBuffer>(Definitions::d_farm_info())),
      m_chain(std::make_unique<RatingChain>(*m_history, sqlca))
{
    // The chain gets the address of m_calculation, the same record that ue_display completes and
    // that the calculation window is given.
    m_chain->setRecord(&m_calculation);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/prod.svg")));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, worksheetGrey);
    setPalette(colours);

    // The lists behind the header's columns. The change handlers below look up the chosen value in
    // them, move their current row and read the matching codes.
    ldwc_state_code = m_header->getchild(QStringLiteral("state_code"));
    ldwc_countyname = m_header->getchild(QStringLiteral("county_name"));
    ldwc_state_abbrev = m_header->getchild(QStringLiteral("state_abbrev"));
    idwc_agency = m_header->getchild(QStringLiteral("agency_cd"));

    m_headerControl = new DataViewForm(*m_header, this);
    m_headerControl->setObjectName(headerName);
    m_headerControl->setAccessibleName(QStringLiteral("Producer"));
    m_headerControl->formView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_historyControl = new DataViewGrid(*m_history, this);
    m_historyControl->setObjectName(historyName);
    m_historyControl->setAccessibleName(QStringLiteral("Crop History"));
    m_historyControl->tableView()->setAccessibleName(m_historyControl->accessibleName());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(m_headerControl);
    layout->addWidget(m_historyControl, 1);
    setTabOrder(m_headerControl, m_historyControl);

    // Both buffers report conflicts and foreign commits to the same two handlers; conflictMet
    // tells them apart by the table name in the conflict.
    for (DataViewBuffer *buffer : {m_header.get(), m_history.get()}) {
        buffer->setOwner(this);
        buffer->setConflictHandler([this](const WriteConflict &conflict) { conflictMet(conflict); });
        connect(buffer, &DataViewBuffer::uncommittedWritesSaved, this, &ProducerWorksheet::writesSavedElsewhere);
    }

    // Ahead of the header form and its field editors, which keep Tab to themselves.
    qApp->installEventFilter(this);
    connect(m_header.get(), &DataViewBuffer::itemChanged, this, &ProducerWorksheet::headerItemChanged);
    // Listens to the whole application because the focus moves between field editors inside the
    // header, not just to and from the form itself.
    connect(qApp, &QApplication::focusChanged, this, &ProducerWorksheet::focusChanged);
}

// The application-wide hooks go first, since deleting the controls can move the focus and would
// call back into a half-destroyed worksheet. The controls are deleted by hand because QWidget's
// destructor would delete its children after the buffers, which are members, are gone.
ProducerWorksheet::~ProducerWorksheet()
{
    qApp->removeEventFilter(this);
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The controls present the buffers and go first.
    delete m_headerControl;
    delete m_historyControl;
}

QSize ProducerWorksheet::sizeHint() const
{
    return QSize(1000, 580);
}

const RatingFigures &ProducerWorksheet::figures() const
{
    return *m_chain;
}

// Covers the three stages an edit passes before it is permanent: typed in an open editor, held in
// a buffer, and written to the database but not committed.
bool ProducerWorksheet::hasUnsavedChanges() const
{
    return m_header->hasPendingChanges() || m_history->hasPendingChanges() || m_header->hasUncommittedWrites()
           || m_history->hasUncommittedWrites() || editorChanged(m_headerControl) || editorChanged(m_historyControl);
}

long ProducerWorksheet::positionList(DataViewBuffer &list, const QString &column, const QString &value)
{
    // Rows count from 1, so a result below 1 means the value was not found; then no row is
    // highlighted, and the caller can tell from the returned number.
    const long row = list.find(column, value, 1, list.rowcount());
    list.selectrow(0, false);
    list.setrow(row);
    if (row > 0)
        list.selectrow(row, true);
    return row;
}

// Touches each history row, because the rows carry the state and county codes themselves.
void ProducerWorksheet::setHistoryColumn(const QString &column, const QString &value)
{
    for (long row = 1; row <= m_history->rowcount(); ++row)
        m_history->setitem(row, column, value);
}

QString ProducerWorksheet::producerSubject(const ProducerKey &key) const
{
    // The name as read: the producer the database knows.
    const bool changed = m_header->getitemstatus(il_currrow) == DataViewBuffer::RowStatus::DataModified;
    const auto read = [&](const char *column) {
        // When the row has been modified, the values as read are used: with Ann retyped as Anna
        // and not yet saved, a message still says Ann. Otherwise the current values serve.
        return changed ? m_header->getitemoriginal(il_currrow, QLatin1String(column)).toText()
                       : m_header->getitemstring(il_currrow, QLatin1String(column));
    };
    const QString name = RatingRecordLayout::producerName(read("first_name"), read("last_name"), read("company_name"));
    const QString keyText = describeProducerKey(key, KeyWording::Subject);
    // Without any name the key alone describes the producer, so that no empty name stands before
    // the brackets.
    return name.isEmpty() ? keyText : QStringLiteral("%1 (%2)").arg(name, keyText);
}

// Picks one of three texts: the producer row is missing under the crop years, a crop year
// conflicts, or the producer row itself conflicts. Then it offers to read the producer again,
// provided there is a stored one.
void ProducerWorksheet::conflictMet(const WriteConflict &conflict)
{
    QString text;
    if (conflict.kind == WriteConflict::Kind::ParentMissing) {
        text = QStringLiteral("The producer %1 is not in the database: another user or program may have deleted it "
                              "since this window read it, so crop years %2 cannot be saved for it.\n\n"
                              "Nothing was saved; the entries are kept as typed.")
                   .arg(producerSubject({conflict.keyValue(QStringLiteral("ssn_taxid")),
                                         conflict.keyValue(QStringLiteral("state_code")),
                                         conflict.keyValue(QStringLiteral("county_code"))}),
                        conflict.orphans.join(QStringLiteral(", ")));
    } else if (conflict.table == m_history->definition().updateTable) {
        // The history table names its state column stat_code, while the header uses state_code;
        // the key has to be asked for under the right name in each branch.
        text = conflict.message(QStringLiteral("Crop year %1 of %2")
                                    .arg(conflict.keyValue(QStringLiteral("year")),
                                         producerSubject({conflict.keyValue(QStringLiteral("ssn_taxid")),
                                                          conflict.keyValue(QStringLiteral("stat_code")),
                                                          conflict.keyValue(QStringLiteral("county_code"))})));
    } else {
        text = conflict.message(QStringLiteral("The producer ")
                                + producerSubject({conflict.keyValue(QStringLiteral("ssn_taxid")),
                                                   conflict.keyValue(QStringLiteral("state_code")),
                                                   conflict.keyValue(QStringLiteral("county_code"))}));
    }
    const QString title = QStringLiteral("Changed by Another User");
    // Without a stored key there is nothing to read again, so the message is shown without the
    // question.
    if (storedKey.ssn_taxid.isEmpty()) {
        Messages::show(title, text, Messages::Icon::StopSign);
        return;
    }
    text += QStringLiteral("\n\nRead this producer again from the database? What this window holds that is not "
                           "saved is discarded.");
    // Yes is answer 1, but the default button is 2, so a hasty Enter does not discard the entries.
    if (Messages::show(title, text, Messages::Icon::Question, Messages::Buttons::YesNo, 2) != 1)
        return;
    // After the save that met the conflict has finished.
    QMetaObject::invokeMethod(this, [this] { reload(); }, Qt::QueuedConnection);
}

void ProducerWorksheet::writesSavedElsewhere()
{
    // m_saving is set during this window's own save, whose commit must not be reported as another
    // window's.
    if (m_saving || !host() || !host()->statusLine())
        return;
    host()->statusLine()->showMessage(
        QStringLiteral("%1: the changes written earlier were saved with another window's save.").arg(windowTitle()),
        statusSeconds * 1000);
}

bool ProducerWorksheet::takeBackWrites()
{
    // Names both buffers, so the header's and the history's uncommitted writes are taken back
    // together.
    return sqlca().takeBack({m_header.get(), m_history.get()});
}

// Header item changes: the worksheet's own changes to the header run no branch.
void ProducerWorksheet::headerItemChanged(long, const QString &column)
{
    if (m_settingHeader)
        return;
    // farmingStateChanged empties county_name and so sets off this handler again; the flag stops
    // that second call. It is restored on leaving, and focusChanged heeds it too, so the message
    // box shown meanwhile does not count as leaving the header.
    QScopedValueRollback<bool> own(m_settingHeader, true);
    if (column == QLatin1String("state_code"))
        farmingStateChanged();
    else if (column == QLatin1String("county_name"))
        farmingCountyChanged();
    else if (column == QLatin1String("state_abbrev"))
        mailingStateChanged();
}

// Carries a new farming state through: the county list is loaded for it, the county name is
// emptied, and the history rows get the state's code. Their county code is "000" until
// farmingCountyChanged writes the one chosen.
void ProducerWorksheet::farmingStateChanged()
{
    const long row = m_header->getrow();
    ldwc_state_code->setrow(ldwc_state_code->find(QStringLiteral("state_code"),
                                                  m_header->getitemstring(row, QStringLiteral("state_code")), 1,
                                                  ldwc_state_code->rowcount()));
    is_state_cd = ldwc_state_code->getitemstring(ldwc_state_code->getrow(), QStringLiteral("state_code"));
    // Comes before the operator is asked to choose, so that the list already holds the counties of
    // the new state.
    ldwc_countyname->retrieve(is_state_cd);
    m_header->setitem(row, QStringLiteral("county_name"), QStringLiteral(""));
    Messages::show(QStringLiteral("Reselect County"), QStringLiteral("You must reselect a county..."),
                   Messages::Icon::Information);
    setHistoryColumn(QStringLiteral("stat_code"), is_state_cd);
    setHistoryColumn(QStringLiteral("county_code"), QStringLiteral("000"));
}

void ProducerWorksheet::farmingCountyChanged()
{
    const QString chosen = m_header->getitemstring(m_header->getrow(), QStringLiteral("county_name"));
    // Turns the name into a code through the list of the current state. A name that is not in it,
    // such as the empty one set on a change of state, has no row there.
    const long row = ldwc_countyname->find(QStringLiteral("county_name"), chosen, 1, ldwc_countyname->rowcount());
    if (row < 1)
        return; // not a county of the farming state's list
    ldwc_countyname->setrow(row);
    is_county_cd = ldwc_countyname->getitemstring(row, QStringLiteral("county_code"));
    // The code goes to the header and to the history rows, so both parts keep the same county.
    m_header->setitem(il_currrow, QStringLiteral("county_code"), is_county_cd);
    setHistoryColumn(QStringLiteral("county_code"), is_county_cd);
}

// The mailing state is kept apart from the farming state: it updates the list row and the
// remembered abbreviation and leaves the producer key and the history rows alone.
void ProducerWorksheet::mailingStateChanged()
{
    const QString chosen = m_header->getitemstring(m_header->getrow(), QStringLiteral("state_abbrev"));
    const long row = ldwc_state_abbrev->find(QStringLiteral("state_abbrev"), chosen, 1, ldwc_state_abbrev->rowcount());
    ldwc_state_abbrev->setrow(row);
    state_abbrev_row = ldwc_state_abbrev->getrow();
    gs_state_abbrev = ldwc_state_abbrev->getitemstring(state_abbrev_row, QStringLiteral("state_abbrev"));
}

void ProducerWorksheet::focusChanged(QWidget *old, QWidget *now)
{
    // Moving between two fields of the header is no leaving, and while headerFocusLost is still
    // running m_leavingHeader keeps further focus changes from starting it again.
    if (m_settingHeader || m_leavingHeader || !within(old, m_headerControl) || within(now, m_headerControl))
        return;
    // A message box or a list popping up over the header is no move away
    // from it, nor is the focus going nowhere (the program left for another
    // one, windows being torn down): the operator comes back to the header.
    if (!now || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    QScopedValueRollback<bool> leaving(m_leavingHeader, true);
    headerFocusLost();
}

// Stops at the first refusal: when the header refuses its entry, the history is not asked.
bool ProducerWorksheet::acceptEntries()
{
    return m_headerControl->acceptText() && m_historyControl->acceptText();
}

// Does for a command what a focus change does for a click elsewhere: it accepts the typed text
// and, if the operator was in the header, runs headerFocusLost. False means an entry was refused,
// and the commands here then stop.
bool ProducerWorksheet::finishEdit()
{
    // A menu or a toolbar button leaves the focus where it was.
    const bool inHeader = within(QApplication::focusWidget(), m_headerControl) || m_headerControl->activeEditor();
    if (!acceptEntries())
        return false;
    if (inHeader && !m_leavingHeader) {
        QScopedValueRollback<bool> leaving(m_leavingHeader, true);
        headerFocusLost();
    }
    return true;
}

void ProducerWorksheet::resetResultLabels()
{
    // The results shown no longer match the rows.
    m_history->setText(QStringLiteral("t_yield_t"), QStringLiteral(" T-Yield ="));
    m_history->setText(QStringLiteral("suggested_rate"), QStringLiteral(" Rate ="));
}

// Adds a history row under the worksheet's current producer key and puts the operator in its first
// column. A refused entry elsewhere stops the insertion.
void ProducerWorksheet::ue_insertrow()
{
    if (!finishEdit())
        return;
    m_historyControl->setFocus();
    const long ll_newrow = m_history->insertrow(0);
    m_history->scrolltorow(ll_newrow);
    // A row belongs to the producer through these three codes; without them it could not be saved
    // under the header's key.
    m_history->setitem(ll_newrow, QStringLiteral("ssn_taxid"), is_ssn);
    m_history->setitem(ll_newrow, QStringLiteral("stat_code"), is_state_cd);
    m_history->setitem(ll_newrow, QStringLiteral("county_code"), is_county_cd);
    m_history->setitem(ll_newrow, QStringLiteral("crop_code"), QStringLiteral("041"));
    m_history->setcolumn(1);
    resetResultLabels();
}

void ProducerWorksheet::ue_deleterow()
{
    // The open cell is settled before its row disappears; a refused entry also stops the deletion.
    if (!finishEdit())
        return;
    m_history->deleterow(0);
    m_history->setcolumn(1);
    resetResultLabels();
}

// Accepts the typed text and saves both buffers, but does not run headerFocusLost; ue_save and
// ue_close do that beforehand through finishEdit. False means nothing after the failed step was
// done: the stored key stays as it was and no change is announced.
bool ProducerWorksheet::save()
{
    if (!acceptEntries())
        return false;
    // A commit also makes permanent what other windows wrote and did not save.
    const QStringList others = windowsWithUncommittedWrites(sqlca(), this);
    {
        QScopedValueRollback<bool> saving(m_saving, true);
        if (!saveBuffers(sqlca(), {m_history.get(), m_header.get()}))
            return false;
    }
    // From here on this key is in the database, so conflictMet may offer to read the producer
    // again.
    storedKey = {is_ssn, is_state_cd, is_county_cd};
    // Comes after the save has succeeded, so that windows retrieving their lists in response find
    // the new state.
    ProducerRegister::announceChange();
    if (host() && host()->statusLine())
        host()->statusLine()->showMessage(others.isEmpty()
                                              ? QStringLiteral("Saved.")
                                              : QStringLiteral("Saved. What %1 had written was saved with it.")
                                                    .arg(others.join(QStringLiteral(", "))),
                                          statusSeconds * 1000);
    return true;
}

void ProducerWorksheet::ue_save()
{
    if (finishEdit())
        save();
}

Sheet::CloseAnswer ProducerWorksheet::askBeforeClosing()
{
    const int answer = Messages::show(QStringLiteral("Save"), QStringLiteral("Do you want to save before closing"),
                                      Messages::Icon::Question, Messages::Buttons::YesNoCancel, 1);
    // Answer 1 is Yes and 2 is No; anything else counts as Cancel, the choice that changes
    // nothing.
    return answer == 1 ? CloseAnswer::Save : answer == 2 ? CloseAnswer::Discard : CloseAnswer::Cancel;
}

// True means the worksheet may close. A save that fails, writes that cannot be taken back, and
// Cancel give false and keep it open.
bool ProducerWorksheet::settleBeforeClosing(CloseAnswer answer)
{
    switch (answer) {
    case CloseAnswer::Save:
        return save();
    case CloseAnswer::Discard:
        // What leaving the header wrote goes too: No means nothing of this
        // window is saved, by this close or by any later commit.
        return takeBackWrites();
    case CloseAnswer::Cancel:
        break;
    }
    return false;
}

// Asks whether to save whenever it is called, without consulting hasUnsavedChanges. closeSettled
// comes last, when the answer has been carried out.
void ProducerWorksheet::ue_close()
{
    if (!finishEdit())
        return;
    const CloseAnswer answer = askBeforeClosing();
    if (answer == CloseAnswer::Cancel || !settleBeforeClosing(answer))
        return;
    closeSettled();
}

void ProducerWorksheet::closeEvent(QCloseEvent *event)
{
    // The base class decides first, since it may refuse the close; the accepted flag below is its
    // answer. After a refusal the focus connection has to stay.
    Sheet::closeEvent(event);
    // A closing worksheet writes nothing more: the focus leaving it is no
    // move away from the header.
    if (event->isAccepted())
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// Calculates from the rows as they stand after the current entry is accepted. It stops with a
// message when there are no rows or the connection was lost, and in both cases ue_display is not
// posted, so the labels and the print items stay as they were.
void ProducerWorksheet::ue_recalc()
{
    // The entry being typed counts; a refused one has been told and stops here.
    if (!finishEdit())
        return;
    if (m_history->rowcount() < 1) {
        const Messages::Message none = RatingDisplay::noRowsMessage(m_kind);
        Messages::show(none.title, none.text, none.icon, none.buttons, none.defaultButton);
        return;
    }
    // Handed over before each run, because the operator may have chosen another state or county
    // since the last one.
    m_chain->is_state_cd = is_state_cd;
    m_chain->is_county_cd = is_county_cd;
    m_chain->recalc();
    // Lookups that met a lost connection found nothing, which is not the
    // same as a county without rates: the results shown stay as they were.
    if (sqlca().isLost()) {
        Messages::show(QStringLiteral("Database Error"),
                       QStringLiteral("The county rates could not be read, so nothing was recalculated; choose "
                                      "Recalculate again.\n\nDatabase error %1: %2")
                           .arg(sqlca().dbErrorCode(), sqlca().dbErrorText()),
                       Messages::Icon::StopSign);
        return;
    }
    // Posted by name instead of being called here; the results wait in m_chain, where ue_display
    // reads them.
    post("ue_display");
}

// Turns the chain's figures into a decision and spreads it: to the record, to any open calculation
// window, to the labels, to the print items and, when a figure is missing, to the status line.
void ProducerWorksheet::ue_display()
{
    const RatingDisplay::Decision decision =
        RatingDisplay::ue_display(*m_chain, gl_max_db_year, m_kind, &m_calculation);
    // The calculation page names the producer as the header has it now.
    const long headerRow = m_header->getrow();
    m_calculation.producerName =
        RatingRecordLayout::producerName(m_header->getitemstring(headerRow, QStringLiteral("first_name")),
                                         m_header->getitemstring(headerRow, QStringLiteral("last_name")),
                                         m_header->getitemstring(headerRow, QStringLiteral("company_name")));
    m_calculation.ssn_taxid = is_ssn;
    // Sent after the name and tax id are filled in: the window renders the record on receipt and
    // would otherwise show the previous ones.
    emit calculationRecorded(m_calculation);
    m_history->setText(QStringLiteral("suggested_rate"), decision.suggested_rate);
    // A text the decision leaves out does not clear its label; the label keeps what it showed
    // before.
    if (decision.t_yield_t)
        m_history->setText(QStringLiteral("t_yield_t"), *decision.t_yield_t);
    if (decision.aph_t)
        m_history->setText(QStringLiteral("aph_t"), *decision.aph_t);
    // The printouts read the figures of this recalculation, whichever way it went.
    setPrintable(decision.outcome == RatingDisplay::Outcome::Rated);
    if (decision.missingFigure && host() && host()->statusLine())
        host()->statusLine()->showMessage(ratingNoticeText(*decision.missingFigure), statusSeconds * 1000);
}

void ProducerWorksheet::ue_show_calculation()
{
    if (!finishEdit())
        return;
    // Shows the present record at once. The connection below brings later ones, and being unique
    // it is not doubled when the command is chosen again while the window is open.
    CalculationWindow *window = CalculationWindow::openFor(this, m_calculation);
    connect(this, &ProducerWorksheet::calculationRecorded, window, &CalculationWindow::showRecord,
            Qt::UniqueConnection);
}

// The six print, preview and PDF commands below come through here and differ in the two arguments
// alone. The printing itself is left to whoever receives printRequested.
void ProducerWorksheet::requestPrint(Printout kind, Output output)
{
    // The printouts read the database: a header edit is written first.
    if (finishEdit() && m_printable)
        emit printRequested(kind, output);
}

void ProducerWorksheet::ue_print()
{
    requestPrint(Printout::WorkSheet, Output::Printer);
}

void ProducerWorksheet::ue_printwragre()
{
    requestPrint(Printout::WrittenAgreement, Output::Printer);
}

void ProducerWorksheet::ue_previewprint()
{
    requestPrint(Printout::WorkSheet, Output::Preview);
}

void ProducerWorksheet::ue_previewwragre()
{
    requestPrint(Printout::WrittenAgreement, Output::Preview);
}

void ProducerWorksheet::ue_pdfprint()
{
    requestPrint(Printout::WorkSheet, Output::Pdf);
}

void ProducerWorksheet::ue_pdfwragre()
{
    requestPrint(Printout::WrittenAgreement, Output::Pdf);
}

// Remembers the state and then applies it, as the menu may not exist yet; showEvent applies it
// again later.
void ProducerWorksheet::setPrintable(bool printable)
{
    m_printable = printable;
    applyPrintItems();
}

void ProducerWorksheet::applyPrintItems()
{
    if (!sheetMenu())
        return;
    for (const char *name : {"m_printwrittenagreement", "m_print", "m_previewprint", "m_previewwrittenagreement",
                             "m_pdfprint", "m_pdfwrittenagreement"}) {
        // An item the menu does not have is passed over.
        if (QAction *item = sheetMenu()->item(QLatin1String(name)))
            item->setEnabled(m_printable);
    }
}

void ProducerWorksheet::showEvent(QShowEvent *event)
{
    // The frame gives the sheet its menu just before it shows it.
    applyPrintItems();
    Sheet::showEvent(event);
    // The header's height depends on its width, so it is fitted on showing and again after each
    // resize.
    fitHeader();
}

void ProducerWorksheet::resizeEvent(QResizeEvent *event)
{
    Sheet::resizeEvent(event);
    fitHeader();
}

// Installed on the application, this sees the events of all its objects, so it first narrows them
// to key presses on widgets inside one of the two controls. Returning true swallows the key, so
// the control does not move on by itself as well.
bool ProducerWorksheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto *widget = static_cast<QWidget *>(watched);
        const auto &key = *static_cast<QKeyEvent *>(event);
        if (within(widget, m_headerControl) && tabsOutOfHeader(key))
            return true;
        if (within(widget, m_historyControl) && tabsOutOfHistory(key))
            return true;
    }
    return Sheet::eventFilter(watched, event);
}

namespace {

// Tab is +1, Shift+Tab (Backtab) -1, any other key 0.
int tabDirection(const QKeyEvent &key)
{
    // Ctrl+Tab and similar combinations are left to whatever else handles them.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    // Shift+Tab can arrive as Backtab or as Tab with Shift held; both mean backwards.
    if (key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier)))
        return -1;
    return key.key() == Qt::Key_Tab ? 1 : 0;
}

} // namespace

// Tab past the header's last field goes on into the crop history, Shift+Tab
// before its first field back to it: the keyboard reaches both controls.
bool ProducerWorksheet::tabsOutOfHeader(const QKeyEvent &key)
{
    const int direction = tabDirection(key);
    const QList<DataViewField> fields = m_header->definition().tabFields();
    if (direction == 0 || fields.isEmpty())
        return false;
    const QString edge = direction > 0 ? fields.last().name : fields.first().name;
    // Between the first and last field the form moves by itself, so the key is passed on.
    if (m_header->getcolumnname() != edge)
        return false;
    if (!m_headerControl->acceptText())
        return true; // the refused entry stays for the operator to correct
    // Moving the focus sets off focusChanged, which runs headerFocusLost just as a mouse click
    // into the history would.
    m_historyControl->setFocus(direction > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Tab past the last cell of the crop history, and Shift+Tab before its
// first, go to the header (its first field, or its last going back).
bool ProducerWorksheet::tabsOutOfHistory(const QKeyEvent &key)
{
    const int direction = tabDirection(key);
    const QList<DataViewField> cells = m_history->definition().tabFields();
    const QList<DataViewField> fields = m_header->definition().tabFields();
    if (direction == 0 || cells.isEmpty() || fields.isEmpty())
        return false;
    const long rows = m_history->rowcount();
    const long row = m_history->getrow();
    // With three rows, Tab leaves from the last cell of row 3 and Shift+Tab from the first cell of
    // row 1. An empty history has no cell to move to, so Tab leaves it at once in either
    // direction.
    const bool atEdge = rows == 0
                        || (direction > 0 ? row >= rows && m_history->getcolumnname() == cells.last().name
                                          : row <= 1 && m_history->getcolumnname() == cells.first().name);
    if (!atEdge)
        return false;
    if (!m_historyControl->acceptText())
        return true;
    // The field is chosen before the form gets the focus, so the operator arrives on the first
    // field going forward and on the last going back.
    m_header->setcolumn(direction > 0 ? fields.first().name : fields.last().name);
    m_headerControl->setFocus(direction > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ProducerWorksheet::fitHeader()
{
    // The header holds one producer: exactly one block high at the width it has.
    DataViewFormView *view = m_headerControl->formView();
    // A block 150 high with a frame of 1 gives 152, as the frame takes its width at the top and at
    // the bottom.
    const int height = view->formLayout().blockHeight() + 2 * view->frameWidth();
    // Set only when it differs: a new height can bring another resize event, which calls this
    // again, and the comparison ends that round.
    if (m_headerControl->height() != height)
        m_headerControl->setFixedHeight(height);
}
