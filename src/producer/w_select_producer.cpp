/*
 * Lists the producers, narrows them to what is typed, and opens or deletes the one on the current
 * row. retrieveList() fills the list and indexes it in the same step, and applyFilter() asks that
 * index about each row. Opening passes the key through the gs_* globals and then asks the host for
 * the worksheet. Deleting counts the crop years, asks the operator, removes the rows of both
 * tables together and announces the change through ProducerRegister, whose changed signal runs
 * refreshList().
 */
#include "producer/w_select_producer.h"

#include "data/Connection.h"
#include "data/DataViewBuffer.h"
#include "dataview/DataViewForm.h"
#include "dataview/DataViewFormView.h"
#include "data/DatabaseErrorMessage.h"
#include "data/Definitions.h"
#include "data/Globals.h"
#include "data/ProducerKey.h"
#include "core/Messages.h"
#include "producer/ProducerRegister.h"
#include "data/Savepoint.h"
#include "shell/SheetHost.h"
#include "shell/UncommittedWork.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// The key's parts in the order the statements bind them.
QVariantList boundValues(const ProducerKey &key)
{
    // Each statement here names its key columns in this order, even though farm_info calls the
    // state column stat_code.
    return {QVariant(key.ssn_taxid), QVariant(key.state_code), QVariant(key.county_code)};
}

// Runs a statement with its values bound; the connection records the outcome.
bool execBound(Connection &sqlca, QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql)) {
        sqlca.recordError(query.lastError());
        return false;
    }
    // Binding goes by position: the first value fills the first question mark, so the list must
    // follow the order of the WHERE clause.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        sqlca.recordError(query.lastError());
        return false;
    }
    return true;
}

// The number of crop years stored for the producer, -1 when they cannot be read.
long historyYears(Connection &sqlca, const ProducerKey &key)
{
    Savepoint savepoint(sqlca, Savepoint::Access::Read);
    if (!savepoint.isOpen())
        return -1;
    // The statement lives until the savepoint is settled: PostgreSQL refuses
    // to free it while a failed transaction awaits its rollback.
    QSqlQuery query(sqlca.database());
    if (!execBound(sqlca, query,
                   QStringLiteral("SELECT COUNT(*) FROM farm_info WHERE ssn_taxid = ? AND stat_code = ? "
                                  "AND county_code = ?"),
                   boundValues(key))
        || !query.next()) {
        // A query can yield no row without reporting an error. One is recorded here so that the
        // caller's message has a cause to show.
        if (!query.lastError().isValid())
            sqlca.recordError(QStringLiteral("-1"), QStringLiteral("the count of crop years gave no row"));
        savepoint.rollback();
        return -1;
    }
    const long years = query.value(0).toInt();
    // The result is closed before the savepoint is settled, so no open statement stands in its
    // way.
    query.finish();
    savepoint.release();
    return years;
}

// Both deletes or neither, committed at once: the operator has confirmed them.
bool deleteProducer(Connection &sqlca, const ProducerKey &key)
{
    Savepoint savepoint(sqlca, Savepoint::Access::Write);
    if (!savepoint.isOpen())
        return false;
    QSqlQuery query(sqlca.database());
    // The second delete runs only if the first one succeeded. Success means that the statements
    // ran, not that they found rows: a producer without crop history is deleted just the same.
    const bool deleted =
        execBound(sqlca, query,
                  QStringLiteral("DELETE FROM producer_info WHERE ssn_taxid = ? AND state_code = ? AND county_code = ?"),
                  boundValues(key))
        && execBound(sqlca, query,
                     QStringLiteral("DELETE FROM farm_info WHERE ssn_taxid = ? AND stat_code = ? AND county_code = ?"),
                     boundValues(key));
    if (!deleted) {
        savepoint.rollback();
        return false;
    }
    query.finish();
    if (!savepoint.commit())
        return false;
    sqlca.recordSuccess();
    return true;
}

// Null, empty and blank parts are dropped, so " Ann ", "" and "Acme" give "Ann Acme" without a
// double space.
QString producerName(const DataViewBuffer &list, long row)
{
    QStringList parts;
    for (const char *column : {"first_name", "last_name", "company_name"}) {
        const QString part = list.getitemstring(row, QLatin1String(column)).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("(no name)") : parts.join(QLatin1Char(' '));
}

void reportDatabaseError(const Connection &sqlca, const QString &what)
{
    Messages::show(QStringLiteral("Database Error"), what + databaseErrorDetail(sqlca), Messages::Icon::StopSign);
}

} // namespace

w_select_producer::w_select_producer(Connection &sqlca, SheetHost *host, QWidget *parent)
    : Sheet(sqlca, host, parent), m_list(std::make_unique<DataViewBuffer>(Definitions::d_select_producer()))
{
    setObjectName(windowClass());
    setWindowTitle(QStringLiteral("Select Producer"));
    // Without a host there is no frame menu, and m_frameSelectItem stays null.
    if (host) {
        m_frameSelectItem = host->mainMenuItem(QStringLiteral("m_selectproducer1"));
        if (m_frameSelectItem)
            m_frameSelectItem->setEnabled(false);
    }

    m_filterLine = new QLineEdit(this);
    m_filterLine->setObjectName(QStringLiteral("producerFilter"));
    m_filterLine->setPlaceholderText(QStringLiteral("Type part of a name, company, SSN or tax id, or county"));
    m_filterLine->setClearButtonEnabled(true);
    m_filterLine->installEventFilter(this);
    auto *filterLabel = new QLabel(QStringLiteral("F&ind:"), this);
    filterLabel->setBuddy(m_filterLine);

    m_list->settransobject(sqlca);
    retrieveList();
    m_control = new DataViewForm(*m_list, this);
    m_control->setObjectName(QStringLiteral("dw_select_producer"));
    m_control->setAccessibleName(QStringLiteral("Producers"));
    m_control->formView()->setFrameShadow(QFrame::Sunken);
    m_control->formView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filterLine, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(filterRow);
    layout->addWidget(m_control, 1);
    // Focus given to the window goes to the filter line, so the operator can type at once.
    setFocusProxy(m_filterLine);

    connect(m_filterLine, &QLineEdit::textChanged, this, &w_select_producer::applyFilter);
    connect(m_control, &DataViewForm::clicked, this, &w_select_producer::highlight);
    connect(m_control, &DataViewForm::doubleClicked, this, &w_select_producer::openCurrentProducer);
    connect(&ProducerRegister::instance(), &ProducerRegister::changed, this, &w_select_producer::refreshList);
}

// Releases the menu item here as well, for a window destroyed without an accepted close. After a
// close it does nothing, because the pointer is already null.
w_select_producer::~w_select_producer()
{
    releaseFrameItem();
    // The control presents the list and goes first.
    delete m_control;
}

QSize w_select_producer::sizeHint() const
{
    return QSize(1060, 560);
}

// The filter's index is looked up by row, so it must be rebuilt whenever the rows are retrieved.
void w_select_producer::retrieveList()
{
    m_list->retrieve();
    m_filter.index(*m_list);
}

// Row numbers do not survive a new retrieve, so the current row and the highlighted rows are
// remembered by their keys and looked up again afterwards.
void w_select_producer::refreshList()
{
    const auto keyOf = [this](long row) {
        QStringList key;
        for (const char *column : {"ssn_taxid", "state_code", "county_code"})
            key << m_list->getitemstring(row, QLatin1String(column));
        return key;
    };
    const long current = m_list->getrow();
    const QStringList currentKey = current > 0 ? keyOf(current) : QStringList();
    QList<QStringList> highlighted;
    for (long row = 1; row <= m_list->rowcount(); ++row) {
        if (m_list->isSelected(row))
            highlighted << keyOf(row);
    }
    retrieveList();
    // The filter is applied before the search below, so the rows found are numbered as in the
    // narrowed list.
    applyFilter();
    // The producer the operator was on stays current; one that is gone
    // leaves the cursor on the row that took its place.
    long found = 0;
    for (long row = 1; row <= m_list->rowcount(); ++row) {
        const QStringList key = keyOf(row);
        // Without a current row currentKey is empty and never equals a key of three parts, so
        // found stays 0.
        if (key == currentKey)
            found = row;
        if (highlighted.contains(key))
            m_list->selectrow(row, true);
    }
    // With row 5 of 5 deleted, min(5, 4) puts the cursor on row 4; with row 3 deleted it stays on
    // 3. An emptied list gives 0, and nothing is scrolled.
    if (found == 0 && current > 0)
        found = std::min(current, m_list->rowcount());
    if (found > 0)
        m_list->scrolltorow(found);
}

void w_select_producer::applyFilter()
{
    const QString needle = ProducerFilter::needle(m_filterLine->text());
    if (needle.isEmpty())
        m_list->filter({});
    else
        m_list->filter([this, &needle](long row) { return m_filter.matches(row, needle); });
}

// Row 0 stands for all rows, so the old highlight is cleared first and at most one row keeps it. A
// click that hits no row leaves none highlighted.
void w_select_producer::highlight(long row)
{
    m_list->selectrow(0, false);
    if (row > 0)
        m_list->selectrow(row, true);
}

void w_select_producer::ue_retrieve()
{
    // Queued, so the row is read when the event loop gets to the call and not while the menu
    // command is still running.
    QMetaObject::invokeMethod(this, &w_select_producer::openCurrentProducer, Qt::QueuedConnection);
}

void w_select_producer::openCurrentProducer()
{
    const long row = m_list->getrow();
    if (row < 1)
        return; // an empty list names no producer
    // The worksheet reads these globals while it is constructed, so all four must be set before
    // openSheet().
    gs_ssn_taxid = m_list->getitemstring(row, QStringLiteral("ssn_taxid"));
    gs_state_code = m_list->getitemstring(row, QStringLiteral("state_code"));
    gs_county_code = m_list->getitemstring(row, QStringLiteral("county_code"));
    gs_state_abbrev = m_list->getitemstring(row, QStringLiteral("state_abbrev"));
    if (host())
        host()->openSheet(QStringLiteral("w_producer_farm_info"), 5);
}

void w_select_producer::ue_delete()
{
    const long row = m_list->getrow();
    if (row < 1)
        return;
    // The key and the name are taken before any question is asked; nothing after this depends on
    // the row number, even if the list changes meanwhile.
    const ProducerKey key{m_list->getitemstring(row, QStringLiteral("ssn_taxid")),
                          m_list->getitemstring(row, QStringLiteral("state_code")),
                          m_list->getitemstring(row, QStringLiteral("county_code"))};
    const QString name = producerName(*m_list, row);
    const long years = historyYears(sqlca(), key);
    // Only a negative count means failure. A count of 0 goes on, and the question then reads "its
    // 0 years of crop history".
    if (years < 0) {
        reportDatabaseError(sqlca(), QStringLiteral("The crop history of %1 could not be read; nothing was deleted.")
                                         .arg(name));
        return;
    }
    const QString question = QStringLiteral("Delete the producer %1 (%2) and %3?\n\nThis cannot be undone.")
                                 .arg(name, describeProducerKey(key, KeyWording::Caption),
                                      years == 1 ? QStringLiteral("its 1 year of crop history")
                                                 : QStringLiteral("its %1 years of crop history").arg(years));
    if (Messages::show(QStringLiteral("Delete"), question, Messages::Icon::Question, Messages::Buttons::YesNo, 2)
        != 1)
        return;
    // The delete commits at once, and with it what other windows wrote.
    if (!confirmCommitWithOtherWindows(sqlca(), this, QStringLiteral("Deleting the producer")))
        return;

    gs_ssn_taxid = key.ssn_taxid;
    gs_state_code = key.state_code;
    gs_county_code = key.county_code;
    if (!deleteProducer(sqlca(), key)) {
        reportDatabaseError(sqlca(), QStringLiteral("The producer %1 could not be deleted; nothing was deleted.")
                                         .arg(name));
        return;
    }
    // Reached only after the commit. The list itself is not touched here: the deleted row goes
    // when the list is retrieved again.
    ProducerRegister::announceChange();
}

void w_select_producer::keyPressEvent(QKeyEvent *event)
{
    // Enter on the list opens the producer, as a double-click does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openCurrentProducer();
        return;
    }
    Sheet::keyPressEvent(event);
}

// Lets the operator work the list from the filter line: Down and Page Down move the focus to it,
// Enter opens its current row. Returning true consumes the key, so Enter cannot also travel on to
// keyPressEvent() and open the producer a second time.
bool w_select_producer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filterLine && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown) {
            m_control->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openCurrentProducer();
            return true;
        }
    }
    return Sheet::eventFilter(watched, event);
}

void w_select_producer::closeEvent(QCloseEvent *event)
{
    // The base class decides first whether the window may close. If it refuses, the window stays
    // open and the menu item must stay disabled.
    Sheet::closeEvent(event);
    if (event->isAccepted())
        releaseFrameItem();
}

void w_select_producer::releaseFrameItem()
{
    // The QPointer turns null when the action is destroyed before this window, so a menu already
    // gone is not touched.
    if (m_frameSelectItem)
        m_frameSelectItem->setEnabled(true);
    m_frameSelectItem = nullptr;
}
