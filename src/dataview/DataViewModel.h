#pragma once

#include <QAbstractTableModel>

class DataViewBuffer;
struct DataViewField;

// A Qt table model over a data view buffer: one model row per buffer row
// (model row r is buffer row r + 1), one model column per field of the
// definition in definition order, hidden fields included (the views hide
// them). Cells show the buffer's display text; edits go through
// DataViewBuffer::setitemFromOperator, so the definition's validation holds.
class DataViewModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataViewModel(DataViewBuffer &buffer, QObject *parent = nullptr);

    DataViewBuffer &buffer() const { return m_buffer; }
    const DataViewField &field(int column) const;
    // The model column of a field, -1 when the definition has no such field.
    int fieldColumn(const QString &name) const;
    // Whether the operator may edit the field: shown, in the tab order and a
    // column of the query (computed fields are never typed into).
    bool isReachable(int column) const;
    // The reachable fields' columns, in tab order.
    QList<int> tabColumns() const;
    bool isNumber(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Stores what the operator typed; false when the buffer refused it (it
    // has told the operator why).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    void onItemChanged(long row);

    DataViewBuffer &m_buffer;
};
