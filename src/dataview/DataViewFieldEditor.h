#pragma once

#include "data/DataViewDefinition.h"

#include <QString>

class DataViewBuffer;
class QKeyEvent;
class QWidget;

// The editor the operator types into for one field, the same in the grid and
// in the form: a line edit limited to the entry's characters, a line edit
// over the edit mask's pattern, or a combo box listing the drop-down's rows
// by their display column. Whatever the kind, the editor hands back the text
// that DataViewBuffer::setitemFromOperator takes (for a drop-down, the stored
// code of the chosen row).
namespace DataViewFieldEditor {

// What a key pressed in an open editor asks for.
enum class KeyAction { None, CommitNext, CommitPrevious, Cancel };

QWidget *create(QWidget *parent, DataViewBuffer &buffer, const DataViewField &field);

// Fills the editor with the row's value, once: later calls keep what the
// operator has typed since.
void load(QWidget *editor, const DataViewBuffer &buffer, long row, const DataViewField &field);

// The operator's entry, and whether it still equals the value loaded.
QString typedText(const QWidget *editor);
bool isUnchanged(const QWidget *editor);

// Tab and Enter commit and move on, Shift+Tab commits and moves back, Escape
// drops the entry.
KeyAction keyAction(const QKeyEvent &event);

// Arrows, page keys, Home and End: the keys that move the cursor when an
// editor passes them on.
bool isCursorKey(const QKeyEvent &event);

} // namespace DataViewFieldEditor
