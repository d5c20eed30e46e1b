/*
 * Maps window class names to functions that create sheets: add() fills the table, make() looks a
 * name up and calls its function.
 */
#include "shell/SheetFactory.h"

#include <QHash>

namespace {

QHash<QString, SheetFactory::Maker> &makers()
{
    // Created on first use, so registration works however early it runs.
    static QHash<QString, SheetFactory::Maker> registered;
    return registered;
}

} // namespace

void SheetFactory::add(const QString &windowClass, Maker maker)
{
    makers().insert(windowClass, std::move(maker));
}

Sheet *SheetFactory::make(const QString &windowClass, Connection &sqlca, SheetHost *host)
{
    const auto found = makers().constFind(windowClass);
    return found == makers().constEnd() ? nullptr : (*found)(sqlca, host);
}
