#pragma once

#include "data/CellValue.h"
#include "data/DataViewDefinition.h"
#include "core/DisplayFormat.h"
#include "data/RowSource.h"
#include "data/RowStore.h"
#include "data/WriteConflict.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Connection;
class DataViewImporter;
class RowWriter;

// The rows of a data view control: what its definition's query retrieved, what
// the operator and the program changed since, and the rows deleted, kept until
// update() writes them on the connection. Rows are numbered from 1 and columns
// are named as in the definition. The grid and form widgets only present it;
// they follow it through the signals below.
class DataViewBuffer : public QObject, public RowSource
{
    Q_OBJECT

public:
    using RowStatus = RowStore::Status;

    // Outcome of storing a value: refused values leave the row unchanged and
    // say why, naming the column.
    struct ItemResult
    {
        bool accepted = true;
        QString message;
        explicit operator bool() const { return accepted; }
    };

    explicit DataViewBuffer(DataViewDefinition definition, QObject *parent = nullptr);
    explicit DataViewBuffer(const std::shared_ptr<const DataViewDefinition> &definition, QObject *parent = nullptr);
    ~DataViewBuffer() override;

    const DataViewDefinition &definition() const { return m_definition; }

    // Binds the buffer (and the drop-down lists not bound yet) to the connection.
    void settransobject(Connection &connection);
    Connection *transobject() const { return m_connection; }

    // Replaces the rows by those of the query, the arguments bound in their
    // declared order. Drop-down lists without arguments that were never
    // retrieved are retrieved first. Gives the row count, or -1 after a
    // database error (reported to the operator; the rows stay as they were).
    // A stored value that is not a number reads as empty and is reported,
    // naming its row's key and its column.
    long retrieve(const QStringList &arguments = {});
    template<typename... Args>
    long retrieve(const QString &first, const Args &...rest)
    {
        return retrieve(QStringList{first, QString(rest)...});
    }
    bool isRetrieved() const { return m_retrieved; }

    long rowcount() const override;
    long deletedcount() const;
    long modifiedcount() const;

    // Current row (0 when none) and current column (1-based in column order).
    long getrow() const { return m_currentRow; }
    int setrow(long row);
    // Makes the row current and asks the views to bring it into sight.
    int scrolltorow(long row);
    QString getcolumnname() const;
    int getcolumn() const { return m_currentColumn; }
    int setcolumn(int column);
    int setcolumn(const QString &column);

    // Highlight; row 0 means every row.
    int selectrow(long row, bool on);
    bool isSelected(long row) const;

    // The row under the last click, 0 outside the rows; the views set it.
    long getclickedrow() const { return m_clickedRow; }
    void setClickedRow(long row);

    // Values of a row, null when empty or when the row or column does not
    // exist. Computed fields read like columns.
    CellValue getitem(long row, const QString &column) const;
    // A column by its number, from 1 in column order (as getcolumn() counts).
    CellValue getitem(long row, int column) const;
    QString getitemstring(long row, const QString &column) const;
    std::optional<double> getitemnumber(long row, const QString &column) const override;
    Decimal getitemdecimal(long row, const QString &column) const;
    // The value as the field shows it: through its display format, and for a
    // drop-down through the list's display column.
    FormattedText getitemdisplay(long row, const QString &column) const;

    // Stores a value as the program sets it and marks the row changed. Text
    // given to a number column must be a number; text wider than its column
    // and unknown rows or columns are refused with a message.
    ItemResult setitem(long row, const QString &column, const CellValue &value);
    // Stores what the operator typed: empty text is null, text is read as the
    // column's type, an edit mask formats the digits, and the column's
    // validation rule must hold. A refusal is shown to the operator with the
    // rule's message (or what is wrong) and the value is not taken.
    ItemResult setitemFromOperator(long row, const QString &column, const QString &typed);
    ItemResult setitemFromOperator(long row, int column, const QString &typed);

    // Row states and the values as retrieved (null for new rows).
    RowStatus getitemstatus(long row) const;
    CellValue getitemoriginal(long row, const QString &column) const;

    // insertrow(0) appends an empty new row, insertrow(n) inserts before row
    // n; gives the new row's number, -1 when n is out of range.
    long insertrow(long beforeRow);
    // Removes the row (0: the current row); a retrieved row is written as a
    // delete at the next update(). Gives 1, or -1 when there is no such row.
    int deleterow(long row);
    // Empties the buffer without writing anything.
    void reset();

    // Writes the deleted rows, then the changed rows, then the new rows,
    // inside a savepoint and without commit, leaving the row states as they
    // are. A changed row sets only the columns changed here; it and a deleted
    // row are found by the key and the values as read here, so what another
    // user committed since is never overwritten unseen: a row no longer
    // found is a conflict (reported, naming what is stored now). Gives 1; on
    // a conflict or a database error rolls back to the savepoint, reports it,
    // keeps every pending change and gives -1.
    int writeChanges();
    // Whether every row about to be written (new, or moved to another key)
    // still has the row it belongs to in the definition's parent table (the
    // producer of a crop year). Run inside the save's savepoint after every
    // buffer of the save wrote; a missing one is reported as a conflict, or
    // with `report` false only given as false.
    bool checkParents(bool report = true);
    // Marks every row as saved: forgets the deleted rows and makes the others
    // unchanged. Called once what writeChanges() wrote is committed.
    void resetupdate();
    // writeChanges() and checkParents(), then the rows count as written: for
    // writes that a later save commits along with its own. Until that commit
    // the buffer remembers what it wrote, and a transaction lost before it (a
    // failed commit on PostgreSQL, a lost connection) makes those rows
    // pending again.
    int update();
    // The second half of update(), for callers that wrote several buffers as
    // one unit: the rows written count as written, awaiting the commit.
    void keepWrittenUntilCommit();
    // Told by the connection: what update() wrote is committed, or was lost
    // with its transaction.
    void uncommittedWritesCommitted();
    void uncommittedWritesLost();
    // Puts back in the database what update() wrote since the last commit,
    // leaving everything else in the transaction as it is: for a window whose
    // operator declined to save. False (reported) when it cannot be done.
    bool takeBackUncommittedWrites();
    bool hasUncommittedWrites() const;
    // The conflicts of writeChanges() and checkParents() go to the handler
    // instead of the general message, so a window can name its row in its
    // own words and offer to read it again.
    void setConflictHandler(std::function<void(const WriteConflict &)> handler);
    // The window whose rows these are, named when its uncommitted writes are
    // about to be committed by another window.
    void setOwner(QObject *owner) { m_owner = owner; }
    QObject *owner() const { return m_owner; }
    bool hasPendingChanges() const;

    // Keeps in sight only the rows `keep` accepts (all rows when it is
    // empty); the others are set aside in their order, neither shown nor
    // counted nor found, but written by update() like the rest. Every call
    // asks again about the whole set: `keep` gets the row numbers it has
    // with the rows set aside put back in their places, and may read them
    // through getitem(). retrieve() and reset() drop the rows set aside with
    // the others. Gives the number of rows in sight; the first is current.
    long filter(const std::function<bool(long row)> &keep);
    long filteredcount() const;

    // The list of a drop-down column (owned by this buffer), nullptr when the
    // column has no drop-down.
    DataViewBuffer *getchild(const QString &column);

    // The first row from `first` to `last` (backwards when first > last) whose
    // column equals the value, 0 when none. The value is only compared, as the
    // column's type; null equals nothing.
    long find(const QString &column, const CellValue &value, long first, long last) const;

    // Text objects of the layout, by name.
    QString text(const QString &name) const;
    bool setText(const QString &name, const QString &text);
    // Visibility of a field or a text object, by name.
    bool isVisible(const QString &name) const;
    bool setVisible(const QString &name, bool visible);

    // A total of the definition, over the rows where its column has a value,
    // and the same through the total's display format.
    Decimal total(const QString &name) const;
    FormattedText totaldisplay(const QString &name) const;

    // Appends the records of a file as new rows, fields in column order, all
    // or none: a record that does not fit is reported and nothing is added.
    // Needs an importer (none is installed by default). Gives the number of
    // rows added, -1 on failure.
    void setImporter(std::shared_ptr<DataViewImporter> importer);
    long importfile(const QString &path);

    // A value as a column of this definition stores it (text within its
    // width, a decimal rounded half away from zero to its places, a whole
    // year), or why it does not fit, naming the column; as
    // ValueConversion::stored() gives it, which needs no buffer.
    ItemResult converted(const DataViewColumn &column, const CellValue &value, CellValue *result) const;

signals:
    void aboutToReset();
    void resetDone();
    void aboutToInsertRow(long row);
    void rowInserted(long row);
    void aboutToRemoveRow(long row);
    void rowRemoved(long row);
    // The value of a column changed; computed fields and totals that read it
    // follow.
    void itemChanged(long row, const QString &column);
    void currentRowChanged(long row);
    void currentColumnChanged(int column);
    void selectionChanged();
    void scrollRequested(long row);
    void textChanged(const QString &name);
    void visibilityChanged(const QString &name);
    // What update() wrote was committed, by whichever save.
    void uncommittedWritesSaved();

private:
    using Row = RowStore::Row;

    bool validRow(long row) const;
    // The column's position, through an index made once: a bulk import looks
    // up every value's column.
    int columnIndex(const QString &column) const;
    CellValue value(const Row &row, const QString &column) const;
    CellValue computedValue(const Row &row, const DataViewComputedField &field) const;
    QString label(const QString &column) const;
    ItemResult store(long row, int column, const CellValue &value);
    // The operator's entry is the one place where a refusal is shown.
    ItemResult refusedToOperator(const QString &message) const;
    void reportDatabaseError(const QString &what) const;
    void reportConflict(const WriteConflict &conflict) const;
    bool writePending(RowWriter &writer);
    void retrieveChildren();

    DataViewDefinition m_definition;
    QHash<QString, int> m_columnIndexes;
    // Each column's field and validation rule (nullptr for none).
    std::vector<const DataViewField *> m_columnFields;
    std::vector<const DataViewValidation *> m_columnRules;
    Connection *m_connection = nullptr;
    RowStore m_store;
    std::map<QString, std::unique_ptr<DataViewBuffer>> m_children;
    std::map<QString, QString> m_texts;
    std::map<QString, bool> m_visible;
    std::shared_ptr<DataViewImporter> m_importer;
    std::function<void(const WriteConflict &)> m_conflictHandler;
    QPointer<QObject> m_owner;
    long m_currentRow = 0;
    int m_currentColumn = 1;
    long m_clickedRow = 0;
    bool m_retrieved = false;
};
