/*
 * Finds which other windows own uncommitted writes on the connection and, before a commit that
 * would include them, asks the operator for consent.
 */
#include "shell/UncommittedWork.h"

#include "data/Connection.h"
#include "core/Messages.h"

#include <QWidget>

QStringList windowsWithUncommittedWrites(const Connection &sqlca, const QObject *except)
{
    QStringList titles;
    for (QObject *owner : sqlca.uncommittedOwners()) {
        if (owner == except)
            continue;
        const auto *window = qobject_cast<const QWidget *>(owner);
        const QString title = window ? window->windowTitle() : owner->objectName();
        // An owner that is no widget, or a window without a title, is listed by its object name,
        // so it still appears in the question.
        titles << (title.isEmpty() ? owner->objectName() : title);
    }
    return titles;
}

bool confirmCommitWithOtherWindows(const Connection &sqlca, const QObject *except, const QString &action)
{
    const QStringList others = windowsWithUncommittedWrites(sqlca, except);
    if (others.isEmpty())
        return true;
    const QString text = QStringLiteral("These windows have changes written to the database that are not saved yet:\n"
                                        "  %1\n\n%2 saves them too. Go on and save them with it?")
                             .arg(others.join(QStringLiteral("\n  ")), action);
    // The 2 makes No the default button. Answers count from 1, so only Yes, the first button, lets
    // the commit go on.
    return Messages::show(QStringLiteral("Unsaved Changes in Other Windows"), text, Messages::Icon::Question,
                          Messages::Buttons::YesNo, 2)
           == 1;
}
