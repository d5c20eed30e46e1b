#pragma once

#include "data/CellValue.h"
#include "data/DataViewDefinition.h"

#include <QString>
#include <QVariant>

#include <optional>

// How a value is stored in a column of a definition, or why it is not. Each
// function gives the refusal, naming the column as the operator knows it, or
// nothing when the value was taken. They tell nobody: a load or an
// import collects the refusals as its own report, and only the operator's
// entry shows them to the operator.
namespace ValueConversion {

// The column as the operator knows it: its field's caption without the
// colon, or its name when it has no caption.
QString columnLabel(const DataViewDefinition &definition, const QString &column);

// The value as the column stores it: text within its width, a decimal
// rounded half away from zero to its places, a whole year. Null stays null.
std::optional<QString> stored(const DataViewDefinition &definition, const DataViewColumn &column,
                              const CellValue &value, CellValue *result);

// What the operator typed into the column (numbered from 0), as it is
// stored: blank text is null, an edit mask formats the digits, an entry
// field takes at most its limit, the text is read as the column's type, and
// the column's validation rule must hold. `field` and `rule` are the
// column's own (nullptr for none), looked up once by the caller.
std::optional<QString> entered(const DataViewDefinition &definition, int column, const DataViewField *field,
                               const DataViewValidation *rule, const QString &typed, CellValue *result);

// A stored value as it is bound to a statement, typed even when null.
QVariant bound(const DataViewColumn &column, const CellValue &value);
// What the database gave for the column, as the column stores it.
CellValue fetched(const DataViewColumn &column, const QVariant &value);

} // namespace ValueConversion
