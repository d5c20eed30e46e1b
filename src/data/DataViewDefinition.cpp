/*
 * Answers lookups by name with a linear scan of the definition's lists, giving the first match as
 * a position or as a pointer into the list itself. Such a pointer holds only while the definition
 * lives and that list is not changed. Names must match exactly, case included.
 */
#include "data/DataViewDefinition.h"

#include <algorithm>

namespace {

template<typename Item>
const Item *named(const QList<Item> &items, const QString &name)
{
    for (const Item &item : items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

} // namespace

int DataViewDefinition::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name == name)
            return i;
    }
    return -1;
}

const DataViewColumn *DataViewDefinition::column(const QString &name) const
{
    return named(columns, name);
}

const DataViewField *DataViewDefinition::field(const QString &name) const
{
    return named(fields, name);
}

const DataViewComputedField *DataViewDefinition::computedField(const QString &name) const
{
    return named(computedFields, name);
}

const DataViewTotal *DataViewDefinition::total(const QString &name) const
{
    return named(totals, name);
}

const DataViewValidation *DataViewDefinition::validation(const QString &name) const
{
    // A rule is keyed by its column, not by a name, so named() cannot search it. With two rules on
    // one column only the first is found.
    for (const DataViewValidation &rule : validations) {
        if (rule.column == name)
            return &rule;
    }
    return nullptr;
}

QList<DataViewField> DataViewDefinition::tabFields() const
{
    QList<DataViewField> reached;
    for (const DataViewField &field : fields) {
        if (field.tabOrder > 0 && !field.hidden)
            reached << field;
    }
    // Stable, so fields sharing a tab order keep their layout order: orders 20, 10, 10 come out as
    // second, third, first.
    std::stable_sort(reached.begin(), reached.end(),
                     [](const DataViewField &a, const DataViewField &b) { return a.tabOrder < b.tabOrder; });
    return reached;
}
