#pragma once

#include <QIcon>
#include <QStyle>

// Toolbar pictures: the desktop's freedesktop icon theme by standard icon
// name, the installed Adwaita theme where the platform names none (a bare X
// server, the offscreen platform), and Qt's standard pixmap as the last resort.
namespace ToolbarIcon {

QIcon find(const QString &iconName, QStyle::StandardPixmap fallback);

} // namespace ToolbarIcon
