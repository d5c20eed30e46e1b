#pragma once

#include "data/DataViewBuffer.h"
#include "dataview/DataViewForm.h"
#include "dataview/DataViewFormView.h"
#include "dataview/DataViewGrid.h"
#include "dataview/DataViewTableView.h"
#include "producer/ProducerWorksheet.h"
#include "shell/SheetMenu.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <utility>

// Operator actions on a worksheet: picking from a header drop-down, typing
// into header fields and grid cells, and the state of its print items.
namespace WorksheetDriver {

// Every item that prints or saves the worksheet or the agreement, with its
// caption: the recalculation enables or disables them together.
inline const std::pair<const char *, const char *> printItems[] = {
    {"m_printwrittenagreement", "Print Written Agreement"},
    {"m_print", "Print WorkSheet"},
    {"m_previewprint", "Print Preview WorkSheet..."},
    {"m_previewwrittenagreement", "Print Preview Written Agreement..."},
    {"m_pdfprint", "Save WorkSheet as PDF..."},
    {"m_pdfwrittenagreement", "Save Written Agreement as PDF..."},
};

inline bool printItemsEnabled(const ProducerWorksheet &sheet)
{
    for (const auto &[name, caption] : printItems) {
        if (!sheet.sheetMenu()->item(QLatin1String(name))->isEnabled())
            return false;
    }
    return true;
}

inline bool printItemsDisabled(const ProducerWorksheet &sheet)
{
    for (const auto &[name, caption] : printItems) {
        if (sheet.sheetMenu()->item(QLatin1String(name))->isEnabled())
            return false;
    }
    return true;
}

// Picks the entry shown as `shown` from the drop-down of a header field, and
// moves on with Tab, as the operator does.
inline bool chooseInHeader(ProducerWorksheet &sheet, const QString &field, const QString &shown)
{
    DataViewFormView *view = sheet.headerControl()->formView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->fieldRect(1, field).center());
    auto *combo = qobject_cast<QComboBox *>(view->activeEditor());
    if (!combo || combo->findText(shown) < 0)
        return false;
    combo->setCurrentIndex(combo->findText(shown));
    QTest::keyClick(combo, Qt::Key_Tab);
    return true;
}

// Clicks into a header field and types over its value (not yet taken).
inline void typeInHeader(ProducerWorksheet &sheet, const QString &field, const QString &text)
{
    DataViewFormView *view = sheet.headerControl()->formView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->fieldRect(1, field).center());
    QTest::keyClicks(view->activeEditor(), text);
}

// Each key goes where the focus is when it is typed, as the first key opens an editor.
inline void typeIntoFocus(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// Clicks into a grid cell and types over its value (not yet taken).
inline void typeInGrid(ProducerWorksheet &sheet, long row, const QString &field, const QString &text)
{
    DataViewGrid *grid = sheet.historyControl();
    QTest::mouseClick(grid->rowArea(), Qt::LeftButton, {}, grid->fieldRect(row, field).center());
    typeIntoFocus(text);
}

} // namespace WorksheetDriver
