/*
 * Keeps one table of window makers by class name for the whole process; make() passes its
 * arguments straight to the maker it finds.
 */
#include "shell/WindowFactory.h"

#include <QHash>

namespace {

QHash<QString, WindowFactory::Maker> &makers()
{
    static QHash<QString, WindowFactory::Maker> registered;
    return registered;
}

} // namespace

void WindowFactory::add(const QString &windowClass, Maker maker)
{
    // Registering a name a second time replaces the earlier maker.
    makers().insert(windowClass, std::move(maker));
}

QWidget *WindowFactory::make(const QString &windowClass, Connection &sqlca, SheetHost *host, QWidget *parent)
{
    const auto found = makers().constFind(windowClass);
    return found == makers().constEnd() ? nullptr : (*found)(sqlca, host, parent);
}
