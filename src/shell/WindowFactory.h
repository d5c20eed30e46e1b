#pragma once

#include <QString>

#include <functional>

class Connection;
class QWidget;
class SheetHost;

// Makes stand-alone windows (not sheets) by window class name: the first-run
// company window, the rate loader. Their libraries register them once at
// start-up; the frame opens nothing for a class nobody registered.
namespace WindowFactory {

// The window is a top-level window over `parent`, not yet shown; the frame
// shows it and deletes it once it is closed.
using Maker = std::function<QWidget *(Connection &sqlca, SheetHost *host, QWidget *parent)>;

void add(const QString &windowClass, Maker maker);
// A new instance, nullptr when no such class is registered.
QWidget *make(const QString &windowClass, Connection &sqlca, SheetHost *host, QWidget *parent);

} // namespace WindowFactory
