/*
 * Holds the result of a query in memory and carries changes to it back to the database. A
 * connection is bound first, then retrieve() swaps in a full set of rows. Edits of single values
 * end in store(), which keeps the row's status and its earlier values, while deleted rows that
 * came from the database move to a list of their own. writeChanges() turns statuses and list into
 * statements inside a savepoint and leaves both as they are. Callers count rows and columns from
 * 1, with 0 for no row; the vectors inside count from 0. Views follow through the signals sent
 * around each change.
 */
#include "data/DataViewBuffer.h"

#include "data/BufferSave.h"
#include "data/Connection.h"
#include "data/DataViewImporter.h"
#include "data/DatabaseErrorMessage.h"
#include "core/Messages.h"
#include "data/RowRetrieval.h"
#include "data/RowWriter.h"
#include "data/Savepoint.h"
#include "data/ValueConversion.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

const QString databaseErrorTitle = QStringLiteral("Database Error");
const QString entryErrorTitle = QStringLiteral("Invalid Entry");
const QString importErrorTitle = QStringLiteral("Import Error");
} // namespace

// The name lookup is filled from the last column to the first, so with equal names at positions 2
// and 5 the entry for 5 is replaced by 2. A drop-down with a child definition gets a buffer of its
// own here, which builds its own children in turn and holds no rows until it is retrieved.
DataViewBuffer::DataViewBuffer(DataViewDefinition definition, QObject *parent)
    : QObject(parent), m_definition(std::move(definition))
{
    // The first of equal names counts, as in the definition's own lookups.
    for (int i = int(m_definition.columns.size()) - 1; i >= 0; --i)
        m_columnIndexes.insert(m_definition.columns.at(i).name, i);
    // Field and rule are looked up once and kept in column order. Both lists must stay as long as
    // the column list, because setitemFromOperator() indexes them with the column's position.
    for (const DataViewColumn &column : m_definition.columns) {
        m_columnFields.push_back(m_definition.field(column.name));
        m_columnRules.push_back(m_definition.validation(column.name));
    }
    for (const DataViewField &field : m_definition.fields) {
        m_visible[field.name] = !field.hidden;
        if (field.editStyle.kind == DataViewEditStyle::Kind::DropDown && field.editStyle.child)
            m_children[field.name] = std::make_unique<DataViewBuffer>(*field.editStyle.child);
    }
    // Fields and text objects share one visibility map, so a text object named like a field
    // replaces the field's starting value.
    for (const DataViewTextObject &object : m_definition.textObjects) {
        m_texts[object.name] = object.text;
        m_visible[object.name] = !object.hidden;
    }
}

// A null pointer stands for an empty definition, so the buffer can still be built.
DataViewBuffer::DataViewBuffer(const std::shared_ptr<const DataViewDefinition> &definition, QObject *parent)
    : DataViewBuffer(definition ? *definition : DataViewDefinition(), parent)
{
}

DataViewBuffer::~DataViewBuffer() = default;

// Only the address of the connection is kept, so it must outlive its use here. A child that
// already has a connection keeps it, which lets a list be bound elsewhere beforehand; binding this
// buffer a second time therefore does not move its children.
void DataViewBuffer::settransobject(Connection &connection)
{
    m_connection = &connection;
    for (auto &[column, child] : m_children) {
        if (!child->transobject())
            child->settransobject(connection);
    }
}

// Without a connection the message is shown alone. The detail is read from the connection at this
// moment, so a query's error has to be recorded there first, as checkParents() does.
void DataViewBuffer::reportDatabaseError(const QString &what) const
{
    QString text = what;
    if (m_connection) {
        text += databaseErrorDetail(*m_connection, this);
    }
    Messages::show(databaseErrorTitle, text, Messages::Icon::StopSign);
}

// A child that was retrieved successfully is passed over from then on. One that failed is tried
// again with the next retrieve of this buffer, and its failure does not stop the rows here.
// Children with arguments are left to the caller, who reaches them through getchild().
void DataViewBuffer::retrieveChildren()
{
    for (auto &[column, child] : m_children) {
        if (!child->isRetrieved() && child->definition().arguments.isEmpty() && child->transobject())
            child->retrieve();
    }
}

// Returns the number of rows, or -1. The checks and the fetch run before the store is touched, so
// after a -1 the earlier rows are still there with their unsaved edits. After a success those
// edits are gone, and so are pending deletions and the filter.
long DataViewBuffer::retrieve(const QStringList &arguments)
{
    const QString name = m_definition.name;
    if (!m_connection) {
        Messages::show(databaseErrorTitle,
                       QStringLiteral("%1 cannot be retrieved: it is bound to no database connection.").arg(name),
                       Messages::Icon::StopSign);
        return -1;
    }
    if (arguments.size() != m_definition.arguments.size()) {
        Messages::show(databaseErrorTitle,
                       QStringLiteral("%1 takes %2 retrieval arguments (%3); %4 were given.")
                           .arg(name)
                           .arg(m_definition.arguments.size())
                           .arg(m_definition.arguments.join(QStringLiteral(", ")))
                           .arg(arguments.size()),
                       Messages::Icon::StopSign);
        return -1;
    }
    RowRetrieval retrieval(m_definition);
    if (!retrieval.undeclaredArgument().isEmpty()) {
        Messages::show(databaseErrorTitle,
                       QStringLiteral("The query of %1 uses the argument \"%2\", which it does not declare.")
                           .arg(name, retrieval.undeclaredArgument()),
                       Messages::Icon::StopSign);
        return -1;
    }

    // The lists are loaded before the rows, so that getitemdisplay() can find its texts in them by
    // the time views hear of the reset.
    retrieveChildren();

    if (!retrieval.fetch(*m_connection, arguments)) {
        reportDatabaseError(QStringLiteral("The rows of %1 could not be retrieved.").arg(name));
        return -1;
    }
    std::vector<std::vector<CellValue>> rows = retrieval.takeRows();
    std::vector<Row> fetched(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // No copy of the original values is made here; store() makes it at a row's first change.
        fetched[i].status = RowStatus::NotModified;
        fetched[i].values = std::move(rows[i]);
    }
    const QStringList &notANumber = retrieval.notANumber();

    // Views must hear aboutToReset() before the store changes and resetDone() after it, when rows
    // and current row agree again. The current row is announced even if its number stays 1,
    // because another record now stands there.
    emit aboutToReset();
    m_store.rows = std::move(fetched);
    m_store.deleted.clear();
    m_store.filtered.clear();
    m_store.filteredAt.clear();
    m_currentRow = m_store.rows.empty() ? 0 : 1;
    m_clickedRow = 0;
    m_retrieved = true;
    emit resetDone();
    emit currentRowChanged(m_currentRow);
    // Another program may have stored text in a number column; the value
    // reads as empty here, as in every other reader of the table, and the
    // operator is told where it is.
    if (!notANumber.isEmpty()) {
        const QString table = m_definition.updateTable.isEmpty() ? name : m_definition.updateTable;
        Messages::show(QStringLiteral("Stored Value"),
                       QStringLiteral("These stored values of %1 are not numbers and are shown empty:\n%2")
                           .arg(table, notANumber.join(QLatin1Char('\n'))),
                       Messages::Icon::Exclamation);
    }
    return rowcount();
}

long DataViewBuffer::rowcount() const
{
    return long(m_store.rows.size());
}

long DataViewBuffer::deletedcount() const
{
    return long(m_store.deleted.size());
}

// A row that is New, inserted but not yet given a value, does not count, so an untouched blank row
// is neither pending nor written. Rows set aside by a filter do count. Deleted rows do not;
// hasPendingChanges() looks at them separately.
long DataViewBuffer::modifiedcount() const
{
    long count = 0;
    for (const std::vector<Row> *rows : {&m_store.rows, &m_store.filtered}) {
        for (const Row &row : *rows) {
            if (row.status == RowStatus::DataModified || row.status == RowStatus::NewModified)
                ++count;
        }
    }
    return count;
}

int DataViewBuffer::columnIndex(const QString &column) const
{
    return m_columnIndexes.value(column, -1);
}

// Row numbers cover the rows in sight; a row set aside by a filter has none. This test is what
// makes the index row - 1 valid in the methods that use it.
bool DataViewBuffer::validRow(long row) const
{
    return row >= 1 && row <= rowcount();
}

int DataViewBuffer::setrow(long row)
{
    if (!validRow(row))
        return -1;
    if (row != m_currentRow) {
        m_currentRow = row;
        emit currentRowChanged(row);
    }
    return 1;
}

// The scroll request goes out even when the row is already current and setrow() sends nothing,
// since the row may have been scrolled out of sight.
int DataViewBuffer::scrolltorow(long row)
{
    if (setrow(row) < 0)
        return -1;
    emit scrollRequested(row);
    return 1;
}

QString DataViewBuffer::getcolumnname() const
{
    if (m_currentColumn < 1 || m_currentColumn > m_definition.columns.size())
        return {};
    return m_definition.columns.at(m_currentColumn - 1).name;
}

int DataViewBuffer::setcolumn(int column)
{
    if (column < 1 || column > m_definition.columns.size())
        return -1;
    if (column != m_currentColumn) {
        m_currentColumn = column;
        emit currentColumnChanged(column);
    }
    return 1;
}

int DataViewBuffer::setcolumn(const QString &column)
{
    // columnIndex() counts from 0 and column numbers from 1, hence the added 1.
    const int index = columnIndex(column);
    return index < 0 ? -1 : setcolumn(index + 1);
}

// Row 0 means all rows in sight and succeeds even when there are none. The mark lives in the row
// itself, so it moves along when rows are inserted, deleted or filtered.
int DataViewBuffer::selectrow(long row, bool on)
{
    if (row == 0) {
        for (Row &each : m_store.rows)
            each.selected = on;
    } else if (validRow(row)) {
        m_store.rows[size_t(row - 1)].selected = on;
    } else {
        return -1;
    }
    emit selectionChanged();
    return 1;
}

bool DataViewBuffer::isSelected(long row) const
{
    return validRow(row) && m_store.rows[size_t(row - 1)].selected;
}

void DataViewBuffer::setClickedRow(long row)
{
    m_clickedRow = validRow(row) ? row : 0;
}

// Multiplies the factors from left to right. The first operand replaces the start value instead of
// being multiplied with it, so factors 3, 4 and 5 give 3, then 12, then 60. A factor can itself be
// a computed field, since value() comes back here for those; a field must therefore not lead back
// to itself, or the calls would not end.
CellValue DataViewBuffer::computedValue(const Row &row, const DataViewComputedField &field) const
{
    Decimal product;
    bool first = true;
    for (const QString &factor : field.factors) {
        const Decimal operand = value(row, factor).toDecimal();
        product = first ? operand : product * operand;
        first = false;
    }
    return product;
}

// A stored column wins over a computed field of the same name. An unknown name gives an empty
// CellValue rather than an error, so a misspelt column goes unnoticed here.
CellValue DataViewBuffer::value(const Row &row, const QString &column) const
{
    const int index = columnIndex(column);
    if (index >= 0)
        return row.values[size_t(index)];
    if (const DataViewComputedField *field = m_definition.computedField(column))
        return computedValue(row, *field);
    return {};
}

CellValue DataViewBuffer::getitem(long row, const QString &column) const
{
    return validRow(row) ? value(m_store.rows[size_t(row - 1)], column) : CellValue();
}

CellValue DataViewBuffer::getitem(long row, int column) const
{
    if (!validRow(row) || column < 1 || column > m_definition.columns.size())
        return {};
    return m_store.rows[size_t(row - 1)].values[size_t(column - 1)];
}

QString DataViewBuffer::getitemstring(long row, const QString &column) const
{
    return getitem(row, column).toText();
}

// Text gives no number even when it consists of digits: a cell holding the text "12" returns
// nullopt, not 12.
std::optional<double> DataViewBuffer::getitemnumber(long row, const QString &column) const
{
    const CellValue cell = getitem(row, column);
    if (cell.kind() == CellValue::Kind::Text)
        return std::nullopt;
    return cell.toDouble();
}

Decimal DataViewBuffer::getitemdecimal(long row, const QString &column) const
{
    const CellValue cell = getitem(row, column);
    if (cell.kind() == CellValue::Kind::Text)
        return {};
    return cell.toDecimal();
}

// For a drop-down the stored value is sought in the child's data column and the text of its
// display column is returned: with a list row of 3 and Barley, a stored 3 shows as Barley. A value
// not in the list, or a list without rows, falls back to the stored value as text, so the operator
// still sees something. The display format applies only to numbers outside drop-downs.
FormattedText DataViewBuffer::getitemdisplay(long row, const QString &column) const
{
    const CellValue cell = getitem(row, column);
    if (cell.isNull())
        return {};
    const DataViewField *field = m_definition.field(column);
    if (field && field->editStyle.kind == DataViewEditStyle::Kind::DropDown) {
        const auto child = m_children.find(column);
        if (child != m_children.end()) {
            const DataViewBuffer &list = *child->second;
            const long found = list.find(field->editStyle.dataColumn, cell, 1, list.rowcount());
            if (found > 0)
                return {list.getitemstring(found, field->editStyle.displayColumn), false};
        }
        return {cell.toText(), false};
    }
    if (cell.kind() == CellValue::Kind::Text)
        return {cell.toText(), false};
    return DisplayFormat(field ? field->displayFormat : QString()).apply(cell.toDecimal());
}

QString DataViewBuffer::label(const QString &column) const
{
    return ValueConversion::columnLabel(m_definition, column);
}

// The result reads as true when the value fits the column and otherwise carries the refusal text.
// Nothing is shown on screen here, so find() can use it quietly and importfile() can put the text
// into its own message.
DataViewBuffer::ItemResult DataViewBuffer::converted(const DataViewColumn &column, const CellValue &value,
                                                     CellValue *result) const
{
    if (std::optional<QString> refusal = ValueConversion::stored(m_definition, column, value, result))
        return {false, std::move(*refusal)};
    return {};
}

DataViewBuffer::ItemResult DataViewBuffer::refusedToOperator(const QString &message) const
{
    Messages::show(entryErrorTitle, message, Messages::Icon::StopSign);
    return {false, message};
}

// The row must exist, the column counts from 0 and the value must already be converted; none of
// this is checked here. The original values are copied once, at the first change, so a cell going
// from 5 to 7 to 9 still has 5 as its original. Setting 5 again leaves the row DataModified. A row
// not yet in the database gets no copy.
DataViewBuffer::ItemResult DataViewBuffer::store(long row, int column, const CellValue &value)
{
    Row &target = m_store.rows[size_t(row - 1)];
    if (target.status == RowStatus::NotModified || target.status == RowStatus::DataModified) {
        if (!target.original)
            target.original = std::make_unique<std::vector<CellValue>>(target.values);
        target.status = RowStatus::DataModified;
    } else {
        target.status = RowStatus::NewModified;
    }
    target.values[size_t(column)] = value;
    emit itemChanged(row, m_definition.columns.at(column).name);
    return {};
}

// Meant for calls from code: a refusal comes back in the result without a message box, unlike in
// setitemFromOperator().
DataViewBuffer::ItemResult DataViewBuffer::setitem(long row, const QString &column, const CellValue &value)
{
    if (!validRow(row))
        return {false, QStringLiteral("%1 has no row %2 (it has %3 rows).").arg(m_definition.name).arg(row).arg(rowcount())};
    const int index = columnIndex(column);
    if (index < 0) {
        if (const DataViewComputedField *field = m_definition.computedField(column))
            return {false, QStringLiteral("%1 is computed from%2and cannot be set.").arg(column, field->expression)};
        return {false, QStringLiteral("%1 has no column %2.").arg(m_definition.name, column)};
    }
    CellValue stored;
    const ItemResult result = converted(m_definition.columns.at(index), value, &stored);
    if (!result)
        return result;
    return store(row, index, stored);
}

DataViewBuffer::ItemResult DataViewBuffer::setitemFromOperator(long row, const QString &column, const QString &typed)
{
    // A name that is no stored column goes to setitem() just for its refusal, which can tell a
    // computed field from a missing column.
    const int index = columnIndex(column);
    if (index < 0)
        return setitem(row, column, typed);
    return setitemFromOperator(row, index + 1, typed);
}

// Conversion and checking happen together in ValueConversion::entered(), and a refusal of the
// typed text is shown at once. A wrong row or column number is not something the operator typed,
// so it is returned without a message.
DataViewBuffer::ItemResult DataViewBuffer::setitemFromOperator(long row, int number, const QString &typed)
{
    if (number < 1 || number > m_definition.columns.size())
        return {false, QStringLiteral("%1 has no column %2.").arg(m_definition.name).arg(number)};
    const int index = number - 1;
    const QString &column = m_definition.columns.at(index).name;
    if (!validRow(row))
        return setitem(row, column, typed);
    CellValue stored;
    if (std::optional<QString> refusal = ValueConversion::entered(
            m_definition, index, m_columnFields[size_t(index)], m_columnRules[size_t(index)], typed, &stored))
        return refusedToOperator(*refusal);
    return store(row, index, stored);
}

DataViewBuffer::RowStatus DataViewBuffer::getitemstatus(long row) const
{
    return validRow(row) ? m_store.rows[size_t(row - 1)].status : RowStatus::NotModified;
}

// A changed row answers from the copy that store() made, an unchanged one from its present values,
// since no edit has separated the two. A row not yet in the database has no original and answers
// empty even after edits.
CellValue DataViewBuffer::getitemoriginal(long row, const QString &column) const
{
    const int index = columnIndex(column);
    if (!validRow(row) || index < 0)
        return {};
    const Row &source = m_store.rows[size_t(row - 1)];
    if (source.status == RowStatus::New || source.status == RowStatus::NewModified)
        return {};
    return source.original ? (*source.original)[size_t(index)] : source.values[size_t(index)];
}

// Returns the new row's number, or -1; beforeRow 0 appends. Current and clicked row move up by one
// when they stand at or after the new position, so they stay on the same record: with row 3
// current, inserting before 2 makes it 4. That shift sends no currentRowChanged(); views learn of
// it through rowInserted().
long DataViewBuffer::insertrow(long beforeRow)
{
    if (beforeRow != 0 && !validRow(beforeRow))
        return -1;
    const long number = beforeRow == 0 ? rowcount() + 1 : beforeRow;
    Row row;
    // The values are sized to the columns at once, because value() and store() index them without
    // a check.
    row.values.resize(size_t(m_definition.columns.size()));
    emit aboutToInsertRow(number);
    m_store.rows.insert(m_store.rows.begin() + (number - 1), std::move(row));
    if (m_currentRow >= number)
        ++m_currentRow;
    if (m_clickedRow >= number)
        ++m_clickedRow;
    emit rowInserted(number);
    // An empty control's first row is where typing goes.
    if (m_currentRow == 0)
        setrow(number);
    return number;
}

int DataViewBuffer::deleterow(long row)
{
    // Row 0 stands for the current row; with no current row the number stays 0 and the call fails
    // with -1.
    const long number = row == 0 ? m_currentRow : row;
    if (!validRow(number))
        return -1;
    emit aboutToRemoveRow(number);
    Row removed = std::move(m_store.rows[size_t(number - 1)]);
    m_store.rows.erase(m_store.rows.begin() + (number - 1));
    // Only a row that came from the database needs deleting there later. One inserted here and not
    // yet saved simply disappears.
    if (removed.status == RowStatus::NotModified || removed.status == RowStatus::DataModified)
        m_store.deleted.push_back(std::move(removed));
    // With rows 1 to 5, deleting current row 3 leaves 3 current, now the former row 4; deleting
    // current row 5 makes 4 current; deleting row 2 while 4 is current gives 3. Deleting the only
    // row gives 0. When the current row itself goes, the signal is sent even if the number stays,
    // because another record now stands there.
    const long previousCurrent = m_currentRow;
    if (m_currentRow > number || m_currentRow > rowcount())
        --m_currentRow;
    if (m_clickedRow == number)
        m_clickedRow = 0;
    else if (m_clickedRow > number)
        --m_clickedRow;
    emit rowRemoved(number);
    if (m_currentRow != previousCurrent || previousCurrent == number)
        emit currentRowChanged(m_currentRow);
    return 1;
}

// Drops unsaved edits along with the rows and deletes nothing in the database. The buffer still
// counts as retrieved, so retrieveChildren() does not reload a list emptied this way.
void DataViewBuffer::reset()
{
    emit aboutToReset();
    m_store.rows.clear();
    m_store.deleted.clear();
    m_store.filtered.clear();
    m_store.filteredAt.clear();
    m_currentRow = 0;
    m_clickedRow = 0;
    emit resetDone();
    emit currentRowChanged(0);
}


// Deletions are written first, then changes, then additions, so that a freed key can be used
// again: deleting the row with key 7 and entering a new 7 would collide on a unique key the other
// way round. The first failure ends the run, and the writer holds what went wrong for
// writeChanges() to read. Row statuses are not touched, so the same rows can be written again
// after a rollback.
bool DataViewBuffer::writePending(RowWriter &writer)
{
    for (const Row &row : m_store.deleted) {
        if (!writer.remove(RowStore::asWritten(row), row.values))
            return false;
    }
    // Rows set aside by a filter are written like those in sight.
    const auto pendingRows = [this](RowStatus status) {
        // These point into the store and hold only while no row is added, removed or moved.
        std::vector<const Row *> rows;
        for (const std::vector<Row> *set : {&m_store.rows, &m_store.filtered}) {
            for (const Row &row : *set) {
                if (row.status == status)
                    rows.push_back(&row);
            }
        }
        return rows;
    };
    for (const Row *row : pendingRows(RowStatus::DataModified)) {
        if (!writer.change(RowStore::asWritten(*row), row->values))
            return false;
    }
    for (const Row *row : pendingRows(RowStatus::NewModified)) {
        if (!writer.add(row->values))
            return false;
    }
    return true;
}

void DataViewBuffer::reportConflict(const WriteConflict &conflict) const
{
    // An installed handler replaces the message box entirely.
    if (m_conflictHandler) {
        m_conflictHandler(conflict);
        return;
    }
    Messages::show(QStringLiteral("Changed by Another User"), conflict.message(), Messages::Icon::StopSign);
}

void DataViewBuffer::setConflictHandler(std::function<void(const WriteConflict &)> handler)
{
    m_conflictHandler = std::move(handler);
}

// Returns 1 also when nothing is pending, before table and connection are looked at, so an
// unchanged buffer without a table can be saved without complaint. A success leaves the row
// statuses as they are: a second call without resetupdate() in between would write the same rows
// again.
int DataViewBuffer::writeChanges()
{
    const QString name = m_definition.name;
    if (!hasPendingChanges())
        return 1;
    if (m_definition.updateTable.isEmpty()) {
        Messages::show(databaseErrorTitle,
                       QStringLiteral("%1 has no table to save to; its changes are kept but cannot be saved.").arg(name),
                       Messages::Icon::StopSign);
        return -1;
    }
    if (!m_connection) {
        Messages::show(databaseErrorTitle,
                       QStringLiteral("The changes to table %1 cannot be saved: %2 is bound to no database connection.")
                           .arg(m_definition.updateTable, name),
                       Messages::Icon::StopSign);
        return -1;
    }
    const QString failure = QStringLiteral("The changes to table %1 could not be saved").arg(m_definition.updateTable);
    const QString kept = QStringLiteral("Nothing was written; the changes are kept and can be saved again.");
    // The rows go in together or not at all: a failure at the third of five also undoes the first
    // two.
    Savepoint savepoint(*m_connection, Savepoint::Access::Write);
    if (!savepoint.isOpen()) {
        reportDatabaseError(failure + QStringLiteral(".\n") + kept);
        return -1;
    }
    // The writer's statements live until the savepoint is settled.
    std::optional<RowWriter> writer(std::in_place, m_definition, *m_connection);
    if (!writePending(*writer)) {
        // The rollback comes before the message, so the savepoint's writes are not left standing
        // while the operator reads. Conflict and row description must be taken out before reset()
        // destroys the writer that holds them.
        savepoint.rollback();
        const std::optional<WriteConflict> conflict = writer->takeConflict();
        const QString failedRow = writer->failedRow();
        writer.reset();
        if (conflict)
            reportConflict(*conflict);
        else
            reportDatabaseError(QStringLiteral("%1 while %2.\n%3").arg(failure, failedRow, kept));
        return -1;
    }
    writer.reset();
    if (!savepoint.release()) {
        reportDatabaseError(failure + QStringLiteral(".\n") + kept);
        return -1;
    }
    m_connection->recordSuccess();
    return 1;
}

// Tells whether the parents of new and moved rows are in the database, stopping at the first that
// is not. Without a parent table or a connection there is nothing to ask, and the answer is true.
// With report false a missing parent is only returned, neither recorded nor shown; a failing query
// is recorded and shown either way.
bool DataViewBuffer::checkParents(bool report)
{
    if (m_definition.parentTable.isEmpty() || !m_connection)
        return true;
    // Indexes and WHERE terms follow the order of parentColumns, and so do the values collected
    // below, so each ? gets the value of its own column. Parent and key columns must be stored
    // columns of the definition, because their indexes are used unchecked.
    QList<int> ours;
    QStringList terms;
    for (const auto &[column, parentColumn] : m_definition.parentColumns) {
        ours << columnIndex(column);
        terms << parentColumn + QStringLiteral(" = ?");
    }
    // A new row, or one moved to another parent, needs that parent; each
    // parent is asked for once.
    std::vector<std::pair<std::vector<CellValue>, QStringList>> parents;
    for (const std::vector<Row> *set : {&m_store.rows, &m_store.filtered}) {
        for (const Row &row : *set) {
            if (row.status != RowStatus::NewModified && row.status != RowStatus::DataModified)
                continue;
            std::vector<CellValue> parent;
            // A new row counts as moved from the start. A changed row does so only when one of its
            // parent columns differs from the written value, so editing another column causes no
            // query.
            bool moved = row.status == RowStatus::NewModified;
            for (int index : ours) {
                parent.push_back(row.values[size_t(index)]);
                moved = moved || !row.values[size_t(index)].sameAs(RowStore::asWritten(row)[size_t(index)]);
            }
            if (!moved)
                continue;
            // The key columns not shared with the parent name the row within it. With parent
            // column A and a key of A and B, the rows (4, 1) and (4, 2) ask for parent 4 once and
            // list 1 and 2 under it.
            QStringList rest;
            for (const QString &key : m_definition.keyColumns) {
                if (!ours.contains(columnIndex(key)))
                    rest << row.values[size_t(columnIndex(key))].toText();
            }
            auto known = std::find_if(parents.begin(), parents.end(), [&](const auto &entry) {
                return std::equal(entry.first.begin(), entry.first.end(), parent.begin(),
                                  [](const CellValue &a, const CellValue &b) { return a.sameAs(b); });
            });
            if (known == parents.end())
                known = parents.insert(parents.end(), {parent, {}});
            known->second << rest.join(QStringLiteral(", "));
        }
    }
    const QString sql = QStringLiteral("SELECT 1 FROM ") + m_definition.parentTable + QStringLiteral(" WHERE ")
                        + terms.join(QStringLiteral(" AND "));
    QSqlQuery query = m_connection->query();
    for (const auto &[parent, orphans] : parents) {
        // An SQL comparison with null matches no row, so a parent with a null in it counts as
        // missing without a query.
        bool present = std::none_of(parent.begin(), parent.end(), [](const CellValue &v) { return v.isNull(); });
        if (present) {
            if (!query.prepare(sql)) {
                m_connection->recordError(query.lastError());
                reportDatabaseError(QStringLiteral("The rows of %1 could not be checked.").arg(m_definition.updateTable));
                return false;
            }
            for (size_t i = 0; i < parent.size(); ++i)
                query.addBindValue(ValueConversion::bound(m_definition.columns.at(ours.at(qsizetype(i))), parent[i]));
            if (!query.exec()) {
                m_connection->recordError(query.lastError());
                reportDatabaseError(QStringLiteral("The rows of %1 could not be checked.").arg(m_definition.updateTable));
                return false;
            }
            present = query.next();
            // Closes the result, so that no read stays open and the same query object can be
            // prepared for the next parent.
            query.finish();
        }
        if (present)
            continue;
        WriteConflict conflict;
        conflict.kind = WriteConflict::Kind::ParentMissing;
        conflict.table = m_definition.updateTable;
        conflict.parentTable = m_definition.parentTable;
        for (qsizetype i = 0; i < m_definition.parentColumns.size(); ++i)
            conflict.key.append({m_definition.parentColumns.at(i).second, m_definition.parentColumns.at(i).second,
                                 parent[size_t(i)].toText()});
        conflict.orphans = orphans;
        QStringList restLabels;
        for (const QString &key : m_definition.keyColumns) {
            if (!ours.contains(columnIndex(key)))
                restLabels << label(key);
        }
        conflict.orphanLabel = restLabels.join(QStringLiteral(", "));
        if (!report)
            return false;
        m_connection->recordError(QStringLiteral("-1"), QStringLiteral("the row of %1 that rows of %2 belong to is "
                                                                       "not in the database")
                                                            .arg(m_definition.parentTable, m_definition.updateTable));
        reportConflict(conflict);
        return false;
    }
    return true;
}

void DataViewBuffer::resetupdate()
{
    m_store.markSaved();
}

// A bound buffer is saved through writeBuffers() as the only one in its list. Without a connection
// writeChanges() reports why it cannot save, or returns 1 if nothing is pending.
int DataViewBuffer::update()
{
    if (!m_connection)
        return writeChanges();
    return writeBuffers(*m_connection, {this}) ? 1 : -1;
}

// Goes by the pending changes, so it has to run while they are still marked; once they are cleared
// it returns at once and the connection is not asked to call back. The connection is used
// unchecked, so a buffer with pending changes must be bound.
void DataViewBuffer::keepWrittenUntilCommit()
{
    if (!hasPendingChanges())
        return;
    m_store.keepWrittenUntilCommit();
    m_connection->awaitCommit(this);
}

bool DataViewBuffer::hasUncommittedWrites() const
{
    return m_store.hasUncommittedWrites();
}

void DataViewBuffer::uncommittedWritesCommitted()
{
    // Asked before the writes are forgotten, because the signal is to go out only if there were
    // some.
    const bool had = hasUncommittedWrites();
    m_store.forgetUncommittedWrites();
    if (had)
        emit uncommittedWritesSaved();
}

void DataViewBuffer::uncommittedWritesLost()
{
    m_store.restoreUncommittedWrites();
}

// Undoes in the database what this buffer has written since the last commit, as a whole or not at
// all. With nothing to undo, or no connection, it returns true. Only a success forgets the
// uncommitted writes.
bool DataViewBuffer::takeBackUncommittedWrites()
{
    if (!m_connection || !hasUncommittedWrites())
        return true;
    Savepoint savepoint(*m_connection, Savepoint::Access::Write);
    bool ok = savepoint.isOpen();
    // Rows added since the commit go first, freeing their keys; then rows
    // changed go back to what was committed; then rows deleted come back.
    std::vector<const Row *> added;
    std::vector<const Row *> changed;
    // The deleted list is searched too: a row that was written and then deleted here, with the
    // deletion not yet saved, still has its written version in the database.
    for (const std::vector<Row> *rows : {&m_store.rows, &m_store.filtered, &m_store.deleted}) {
        for (const Row &row : *rows) {
            // The status kept with the uncommitted copy decides, not the row's present one. A row
            // added since the commit and edited again must be removed, not changed back.
            if (row.uncommitted)
                (row.uncommitted->status == RowStatus::NewModified ? added : changed).push_back(&row);
        }
    }
    {
        // Once ok is false, && skips the remaining calls, so nothing more is written after the
        // first failure. The block ends the writer's life before the savepoint is released or
        // rolled back.
        RowWriter writer(m_definition, *m_connection);
        for (const Row *row : added)
            ok = ok && writer.takeBackAdded(RowStore::asWritten(*row));
        for (const Row *row : changed)
            ok = ok && writer.takeBackChanged(RowStore::asWritten(*row), row->uncommitted->original);
        for (const Row &row : m_store.deletedUncommitted)
            ok = ok && writer.takeBackDeleted(RowStore::asWritten(row));
    }
    if (!ok || !savepoint.release()) {
        savepoint.rollback();
        reportDatabaseError(QStringLiteral("What this window wrote to table %1 could not be taken back; it stays "
                                           "unsaved in the database until the program ends.")
                                .arg(m_definition.updateTable));
        return false;
    }
    m_store.forgetUncommittedWrites();
    m_connection->recordSuccess();
    return true;
}

bool DataViewBuffer::hasPendingChanges() const
{
    return !m_store.deleted.empty() || modifiedcount() > 0;
}


// Each filter starts from the full set, since rows set aside earlier are put back first; an empty
// keep therefore takes the filter off. Rows set aside keep their edits and are still saved. The
// first row left in sight becomes current.
long DataViewBuffer::filter(const std::function<bool(long row)> &keep)
{
    emit aboutToReset();
    m_store.restoreFiltered();
    // All verdicts are collected before any row moves, because keep gets row numbers and may read
    // the rows through them.
    std::vector<bool> kept(m_store.rows.size(), true);
    if (keep) {
        for (size_t i = 0; i < m_store.rows.size(); ++i)
            kept[i] = keep(long(i) + 1);
    }
    std::vector<Row> shown;
    shown.reserve(m_store.rows.size());
    for (size_t i = 0; i < m_store.rows.size(); ++i) {
        if (kept[i]) {
            shown.push_back(std::move(m_store.rows[i]));
        } else {
            // Both lists grow together, so an entry in one belongs to the entry at the same place
            // in the other. Of rows A, B, C and D with B and D kept, filtered gets A and C, and
            // filteredAt gets 0 and 2, their positions in the full set.
            m_store.filtered.push_back(std::move(m_store.rows[i]));
            m_store.filteredAt.push_back(long(i));
        }
    }
    m_store.rows = std::move(shown);
    m_currentRow = m_store.rows.empty() ? 0 : 1;
    m_clickedRow = 0;
    emit resetDone();
    emit currentRowChanged(m_currentRow);
    return rowcount();
}

long DataViewBuffer::filteredcount() const
{
    return long(m_store.filtered.size());
}

// The child stays owned by this buffer, so the pointer must not be deleted or used after the
// buffer is gone.
DataViewBuffer *DataViewBuffer::getchild(const QString &column)
{
    const auto found = m_children.find(column);
    return found == m_children.end() ? nullptr : found->second.get();
}

// Returns the first matching row, or 0. Both ends are searched and are first drawn into the
// existing rows; a first beyond last searches backwards, so with 5 rows a search from 9 to 1 looks
// at 5, 4, 3, 2 and 1. An empty value is not found, even in empty cells.
long DataViewBuffer::find(const QString &column, const CellValue &sought, long first, long last) const
{
    const int index = columnIndex(column);
    CellValue wanted = sought;
    if (index >= 0 && !converted(m_definition.columns.at(index), sought, &wanted))
        return 0; // a value the column cannot hold equals no row
    // The test for no rows must come before clamp(), whose result is undefined when the upper
    // bound 0 lies below 1.
    if (wanted.isNull() || rowcount() == 0)
        return 0;
    const bool isText = wanted.kind() == CellValue::Kind::Text;
    const QString wantedText = wanted.toText();
    const Decimal wantedNumber = wanted.toDecimal();
    const auto matches = [&](long row) {
        const CellValue cell = value(m_store.rows[size_t(row - 1)], column);
        if (cell.isNull())
            return false;
        // Text and numbers do not equal each other: a cell with the text "12" is not found by the
        // number 12.
        if (isText || cell.kind() == CellValue::Kind::Text)
            return cell.kind() == CellValue::Kind::Text && isText && cell.toText() == wantedText;
        return cell.toDecimal() == wantedNumber;
    };
    const long from = std::clamp(first, 1L, rowcount());
    const long to = std::clamp(last, 1L, rowcount());
    const long step = from <= to ? 1 : -1;
    for (long row = from;; row += step) {
        if (matches(row))
            return row;
        if (row == to)
            break;
    }
    return 0;
}

QString DataViewBuffer::text(const QString &name) const
{
    const auto found = m_texts.find(name);
    return found == m_texts.end() ? QString() : found->second;
}

// Only texts named in the definition can be set; an unknown name returns false and adds nothing.
bool DataViewBuffer::setText(const QString &name, const QString &text)
{
    const auto found = m_texts.find(name);
    if (found == m_texts.end())
        return false;
    found->second = text;
    emit textChanged(name);
    return true;
}

bool DataViewBuffer::isVisible(const QString &name) const
{
    const auto found = m_visible.find(name);
    return found != m_visible.end() && found->second;
}

// True means that the name is known, not that anything changed; the signal is sent only for a real
// change.
bool DataViewBuffer::setVisible(const QString &name, bool visible)
{
    const auto found = m_visible.find(name);
    if (found == m_visible.end())
        return false;
    if (found->second != visible) {
        found->second = visible;
        emit visibilityChanged(name);
    }
    return true;
}

// Adds up the rows in sight, so a filter changes the total. Empty cells are skipped: 10, empty and
// 5 give 15. If no row has a value, the sum stays empty instead of becoming 0.
Decimal DataViewBuffer::total(const QString &name) const
{
    const DataViewTotal *definition = m_definition.total(name);
    if (!definition)
        return {};
    Decimal sum;
    for (const Row &row : m_store.rows) {
        const Decimal item = value(row, definition->column).toDecimal();
        if (item.isNull())
            continue;
        sum = sum.isNull() ? item : sum + item;
    }
    return sum;
}

FormattedText DataViewBuffer::totaldisplay(const QString &name) const
{
    const DataViewTotal *definition = m_definition.total(name);
    return definition ? DisplayFormat(definition->displayFormat).apply(total(name)) : FormattedText();
}

void DataViewBuffer::setImporter(std::shared_ptr<DataViewImporter> importer)
{
    m_importer = std::move(importer);
}

// Returns the number of rows added, or -1. The records are gathered in a list of their own and
// reach the store only when the whole file has been read and converted, so a bad record leaves the
// buffer as it was.
long DataViewBuffer::importfile(const QString &path)
{
    const QString file = QFileInfo(path).fileName();
    if (!m_importer) {
        Messages::show(importErrorTitle,
                       QStringLiteral("%1 cannot import %2: no file reader is installed.").arg(m_definition.name, file),
                       Messages::Icon::StopSign);
        return -1;
    }
    const qsizetype columnCount = m_definition.columns.size();
    std::vector<Row> imported;
    QString problem;
    QString readError;
    // A false from the callback tells the reader to stop, with the reason left in problem. That
    // text is checked as well as the return value, so the outcome does not depend on what the
    // reader returns for a stopped read.
    const bool read = m_importer->readRecords(
        path,
        [&](const QList<CellValue> &record) {
            // Reading ends at the first bad record, so the good ones so far plus 1 give its
            // number: after four good records a faulty one is reported as 5.
            const long number = long(imported.size()) + 1;
            if (record.size() != columnCount) {
                problem = QStringLiteral("record %1 has %2 fields; %3 needs %4.")
                              .arg(number)
                              .arg(record.size())
                              .arg(m_definition.name)
                              .arg(columnCount);
                return false;
            }
            Row row;
            // This status makes the next save write the row as an addition, though store() was not
            // involved.
            row.status = RowStatus::NewModified;
            row.values.resize(size_t(columnCount));
            for (int i = 0; i < columnCount; ++i) {
                const ItemResult fits = converted(m_definition.columns.at(i), record.at(i), &row.values[size_t(i)]);
                if (!fits) {
                    problem = QStringLiteral("record %1: %2").arg(number).arg(fits.message);
                    return false;
                }
            }
            imported.push_back(std::move(row));
            return true;
        },
        &readError);
    if (!read || !problem.isEmpty()) {
        Messages::show(importErrorTitle,
                       QStringLiteral("%1 could not be imported, nothing was added: %2")
                           .arg(file, problem.isEmpty() ? readError : problem),
                       Messages::Icon::StopSign);
        return -1;
    }
    if (imported.empty())
        return 0;
    emit aboutToReset();
    for (Row &row : imported)
        m_store.rows.push_back(std::move(row));
    emit resetDone();
    return long(imported.size());
}
