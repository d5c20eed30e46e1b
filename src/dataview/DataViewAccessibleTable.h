#pragma once

#include <QAccessibleWidget>
#include <QHash>

#include <functional>

class DataViewBuffer;

// What the grid and the form have in common for a screen reader: a table
// (or form) of rows by shown columns over a buffer, whose children are made
// when first asked for and kept until the rows are reset; the name of the
// control around it; and the focus on the child the cursor is in, never on
// the view itself. The buffer's selected rows are the selected rows.
class DataViewAccessibleTable : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit DataViewAccessibleTable(QWidget *view);
    ~DataViewAccessibleTable() override;

    // Forgets the children of the view, whose rows and columns may have gone.
    static void rowsReset(QWidget *view);

    // Whether it reads as a table; otherwise as a form of fields.
    virtual bool isTable() const { return true; }

    // QAccessibleInterface
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

protected:
    // Makes Qt build an `Accessible` for every `View`; once is enough.
    template<class View, class Accessible>
    static void installFor()
    {
        static const bool installed = [] {
            QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
                if (className == QLatin1String(View::staticMetaObject.className())) {
                    if (auto *view = qobject_cast<View *>(object))
                        return new Accessible(view);
                }
                return nullptr;
            });
            return true;
        }();
        Q_UNUSED(installed);
    }
    // Tells the screen reader that the child at `index` has the focus.
    static void announceFocusChild(QWidget *view, int index);
    // The child under a key of a row and a column, made by `make` the first time.
    QAccessibleInterface *keptChild(long row, int column, const std::function<QAccessibleInterface *()> &make) const;
    // The rows shown, whose selection is the selection read out.
    virtual const DataViewBuffer &buffer() const = 0;

private:
    void forgetChildren();

    mutable QHash<qint64, QAccessible::Id> m_children;
};
