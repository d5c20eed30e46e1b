/*
 * Creates, fills and reads the editor of a field, and tells what its keys mean. The calls go in
 * order: create() builds a combo box or line edit for the edit style, load() fills it once and
 * records the resulting text as a property of the widget, and typedText() and isUnchanged() later
 * read the editor against that record. No state is kept outside the widget.
 */
#include "dataview/DataViewFieldEditor.h"

#include "dataview/CharacterLimitValidator.h"
#include "data/DataViewBuffer.h"
#include "dataview/DataViewComboBox.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

const char loadedProperty[] = "dataViewLoadedText";

// Qt's input mask for an edit mask pattern: '#' takes a digit (left blank
// while the operator types), every other character is a literal.
QString inputMask(const QString &pattern)
{
    // These characters have a meaning in Qt's masks and need a backslash to stand for themselves:
    // "###-A" becomes "000-\A". The '#' is dealt with before this list is consulted.
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\");
    QString mask;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('#')) {
            mask += QLatin1Char('0');
            continue;
        }
        if (special.contains(c))
            mask += QLatin1Char('\\');
        mask += c;
    }
    return mask;
}

bool isNumberColumn(const DataViewBuffer &buffer, const QString &name)
{
    const DataViewColumn *column = buffer.definition().column(name);
    // Years count as numbers too; a name the definition does not know counts as text.
    return column && column->type != DataViewColumn::Type::Text;
}

} // namespace

QWidget *DataViewFieldEditor::create(QWidget *parent, DataViewBuffer &buffer, const DataViewField &field)
{
    const DataViewEditStyle &style = field.editStyle;
    if (style.kind == DataViewEditStyle::Kind::DropDown) {
        auto *combo = new DataViewComboBox(parent);
        combo->setFrame(false);
        // Without a child buffer the list stays empty. Each entry shows the display column and
        // carries the data column as its item data, which load() and typedText() work with.
        if (const DataViewBuffer *list = buffer.getchild(field.name)) {
            for (long row = 1; row <= list->rowcount(); ++row)
                combo->addItem(list->getitemstring(row, style.displayColumn),
                               list->getitemstring(row, style.dataColumn));
        }
        return combo;
    }
    auto *line = new QLineEdit(parent);
    line->setFrame(false);
    // A mask takes precedence over a limit, so a masked field gets no validator.
    if (style.kind == DataViewEditStyle::Kind::EditMask)
        line->setInputMask(inputMask(style.mask));
    else if (style.limit > 0)
        line->setValidator(new CharacterLimitValidator(style.limit, line));
    if (isNumberColumn(buffer, field.name))
        line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return line;
}

void DataViewFieldEditor::load(QWidget *editor, const DataViewBuffer &buffer, long row, const DataViewField &field)
{
    // The property also marks the editor as loaded: a second call must not overwrite what the
    // operator has typed since.
    if (editor->property(loadedProperty).isValid())
        return;
    const QString stored = buffer.getitemstring(row, field.name);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Both a null value and a code missing from the list leave the combo box with no current
        // row.
        combo->setCurrentIndex(stored.isNull() ? -1 : combo->findData(stored));
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(stored);
        // Typing replaces the value, as in any grid.
        line->selectAll();
    }
    // Records what the editor gives back, not the stored text, because an input mask can add
    // literals or blanks that would otherwise look like a change.
    editor->setProperty(loadedProperty, typedText(editor));
}

QString DataViewFieldEditor::typedText(const QWidget *editor)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(editor)) {
        // A stored code the list does not hold stays as it is until a row is picked.
        if (combo->currentIndex() < 0)
            return editor->property(loadedProperty).toString();
        return combo->currentData().toString();
    }
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    return {};
}

bool DataViewFieldEditor::isUnchanged(const QWidget *editor)
{
    // An entry picked from the list counts, even the one it showed.
    if (const auto *combo = qobject_cast<const DataViewComboBox *>(editor); combo && combo->picked())
        return false;
    // An editor that was never loaded does not count as unchanged.
    const QVariant loaded = editor->property(loadedProperty);
    return loaded.isValid() && loaded.toString() == typedText(editor);
}

DataViewFieldEditor::KeyAction DataViewFieldEditor::keyAction(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Tab:
        // Shift+Tab can arrive as Tab with the Shift modifier or as Backtab, and both go back.
        // Enter goes forward whatever the modifiers.
        return event.modifiers() & Qt::ShiftModifier ? KeyAction::CommitPrevious : KeyAction::CommitNext;
    case Qt::Key_Backtab:
        return KeyAction::CommitPrevious;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        return KeyAction::CommitNext;
    case Qt::Key_Escape:
        return KeyAction::Cancel;
    default:
        return KeyAction::None;
    }
}

bool DataViewFieldEditor::isCursorKey(const QKeyEvent &event)
{
    // Goes by the key alone, so Shift+Home or Ctrl+Left count as well.
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}
