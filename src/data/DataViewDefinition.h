#pragma once

#include "data/CellValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct DataViewDefinition;

// A column of a definition's query, in query order, typed as in the table.
struct DataViewColumn
{
    enum class Type { Text, Decimal, Year };

    QString name;
    Type type = Type::Text;
    int width = 0;  // characters of a text column; all digits of a decimal column (0: unchecked)
    int places = 0; // digits after the point, for decimal columns

    static DataViewColumn text(const QString &name, int width) { return {name, Type::Text, width, 0}; }
    static DataViewColumn decimal(const QString &name, int places, int digits = 0)
    {
        return {name, Type::Decimal, digits, places};
    }
    static DataViewColumn year(const QString &name) { return {name, Type::Year, 0, 0}; }
};

// How the operator edits a field.
struct DataViewEditStyle
{
    enum class Kind { Entry, DropDown, EditMask };

    Kind kind = Kind::Entry;
    int limit = 0; // entry: the most characters the field takes, 0 for no limit
    // drop-down: the list's own definition, the child column shown and the one stored
    std::shared_ptr<const DataViewDefinition> child;
    QString displayColumn;
    QString dataColumn;
    QString mask; // edit mask, e.g. "(###)###-####"

    static DataViewEditStyle entry(int limit) { return {Kind::Entry, limit, {}, {}, {}, {}}; }
    static DataViewEditStyle dropDown(std::shared_ptr<const DataViewDefinition> child, const QString &displayColumn,
                                      const QString &dataColumn)
    {
        return {Kind::DropDown, 0, std::move(child), displayColumn, dataColumn, {}};
    }
    static DataViewEditStyle editMask(const QString &mask) { return {Kind::EditMask, 0, {}, {}, {}, mask}; }
};

// A field of the presentation: a column or a computed field, with its caption
// (the heading of a grid, the label of a form), its place in the tab order
// (0 is outside it: the keyboard never reaches the field), its visibility and
// how it is shown and edited.
struct DataViewField
{
    QString name;
    QString caption;
    int tabOrder = 0;
    bool hidden = false;
    DataViewEditStyle editStyle;
    QString displayFormat; // empty: as stored
};

// A field computed from the row's own columns: the product of its factors,
// null when any factor is null ("acres_plt * yield").
struct DataViewComputedField
{
    QString name;
    QString expression; // the expression as the layout shows it
    QStringList factors;
};

// A total below the rows: the sum over the rows where the column (or computed
// field) has a value; null when no row has one.
struct DataViewTotal
{
    QString name;
    QString column;
    QString displayFormat;
};

// A caption of the layout, reached by name to read or replace its text.
struct DataViewTextObject
{
    enum class Band { Header, Detail, Summary, Footer };

    QString name;
    QString text;
    Band band = Band::Detail;
    bool hidden = false;
    // The column a summary caption stands under.
    QString column;
};

// A rule a typed value must satisfy, with the message shown when it does not.
// The value arrives as the column's type (null for an empty entry). A rule
// whose bounds move with the date words its message when it refuses.
struct DataViewValidation
{
    QString column;
    std::function<bool(const CellValue &value)> accepts;
    QString message;
    std::function<QString()> currentMessage;

    QString text() const { return currentMessage ? currentMessage() : message; }
};

// Everything a data view control needs to know about one kind of data view:
// the query that fills it, where changed rows are written, and how the
// columns are shown and edited. Plain data, built in code (see Definitions).
struct DataViewDefinition
{
    enum class Presentation { Form, Grid };

    QString name;

    // The select, with each retrieval argument written as ":name"; the
    // arguments are text values, given to retrieve() in the order listed here.
    QString query;
    QStringList arguments;
    QList<DataViewColumn> columns;

    // Where changed rows are written; no update table means never saved.
    QString updateTable;
    QStringList keyColumns;
    QStringList writtenColumns;
    // The table holding the row each written row belongs to (a crop year's
    // producer), with the pairs of our column and the parent's column that
    // name it; a row is written only while its parent row exists.
    QString parentTable;
    QList<std::pair<QString, QString>> parentColumns;

    Presentation presentation = Presentation::Form;
    QList<DataViewField> fields;
    QList<DataViewComputedField> computedFields;
    QList<DataViewTotal> totals;
    QList<DataViewTextObject> textObjects;
    QList<DataViewValidation> validations;

    // Position of a column in query order, from 0; -1 when there is none.
    int columnIndex(const QString &column) const;
    const DataViewColumn *column(const QString &column) const;
    const DataViewField *field(const QString &name) const;
    const DataViewComputedField *computedField(const QString &name) const;
    const DataViewTotal *total(const QString &name) const;
    const DataViewValidation *validation(const QString &column) const;
    // The fields that the keyboard reaches, in tab order.
    QList<DataViewField> tabFields() const;
};
