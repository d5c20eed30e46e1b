/*
 * Shows a message as a blocking QMessageBox and reports the answer as a position counted from 1.
 * The list from boxButtons() sets that numbering, both for reading the message's default button
 * and for the returned answer.
 */
#include "shell/MessageBoxPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon boxIcon(Messages::Icon icon)
{
    switch (icon) {
    case Messages::Icon::Information: return QMessageBox::Information;
    case Messages::Icon::Question: return QMessageBox::Question;
    case Messages::Icon::Exclamation: return QMessageBox::Warning;
    case Messages::Icon::StopSign: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// The order is part of the result: with YesNoCancel, No is 2 wherever the platform places it on
// screen.
QList<QMessageBox::StandardButton> boxButtons(Messages::Buttons buttons)
{
    switch (buttons) {
    case Messages::Buttons::Ok: return {QMessageBox::Ok};
    case Messages::Buttons::OkCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
    case Messages::Buttons::YesNo: return {QMessageBox::Yes, QMessageBox::No};
    case Messages::Buttons::YesNoCancel: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case Messages::Buttons::RetryCancel: return {QMessageBox::Retry, QMessageBox::Cancel};
    }
    return {QMessageBox::Ok};
}

} // namespace

int MessageBoxPresenter::present(const Messages::Message &message)
{
    QMessageBox box(boxIcon(message.icon), message.title, message.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    const QList<QMessageBox::StandardButton> buttons = boxButtons(message.buttons);
    for (QMessageBox::StandardButton button : buttons)
        box.addButton(button);
    // Clamps the position before making it an index: for YesNo, 0 gives index 0 (Yes) and 3 gives
    // index 1 (No).
    const int defaultIndex = qBound(1, message.defaultButton, int(buttons.size())) - 1;
    box.setDefaultButton(buttons.at(defaultIndex));
    // A wait cursor left by a long operation must not hide that an answer is wanted.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    // Override cursors form a stack, so this push needs exactly one restore, which brings the wait
    // cursor back.
    if (waiting)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const auto chosen = QMessageBox::StandardButton(box.exec());
    if (waiting)
        QApplication::restoreOverrideCursor();
    const int index = int(buttons.indexOf(chosen));
    // A result that is none of the added buttons counts as the default one.
    return index < 0 ? defaultIndex + 1 : index + 1;
}
