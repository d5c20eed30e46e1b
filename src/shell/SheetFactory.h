#pragma once

#include <QString>

#include <functional>

class Connection;
class Sheet;
class SheetHost;

// Makes sheets by window class name, for the frame's open-sheet commands.
// Each window library registers its classes once at start-up.
namespace SheetFactory {

using Maker = std::function<Sheet *(Connection &sqlca, SheetHost *host)>;

void add(const QString &windowClass, Maker maker);
// A new instance, nullptr when no such class is registered.
Sheet *make(const QString &windowClass, Connection &sqlca, SheetHost *host);

} // namespace SheetFactory
