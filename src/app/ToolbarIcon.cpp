#include "app/ToolbarIcon.h"

#include <QApplication>
#include <QStandardPaths>

namespace {

const QString installedTheme = QStringLiteral("Adwaita");

void chooseTheme()
{
    static bool chosen = false;
    if (chosen)
        return;
    chosen = true;
    // Some platforms (offscreen) look only inside the program for themes.
    QStringList searchPaths = QIcon::themeSearchPaths();
    const QStringList installed =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    for (const QString &folder : installed) {
        if (!searchPaths.contains(folder))
            searchPaths << folder;
    }
    QIcon::setThemeSearchPaths(searchPaths);
    // Without a desktop the platform offers only "hicolor", which holds no
    // action pictures; a desktop theme that lacks a name falls back to ours.
    const QString platformTheme = QIcon::themeName();
    if (platformTheme.isEmpty() || platformTheme == QLatin1String("hicolor"))
        QIcon::setThemeName(installedTheme);
    else if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(installedTheme);
}

} // namespace

QIcon ToolbarIcon::find(const QString &iconName, QStyle::StandardPixmap fallback)
{
    chooseTheme();
    const QIcon themed = QIcon::fromTheme(iconName);
    if (!themed.isNull())
        return themed;
    return QApplication::style()->standardIcon(fallback);
}
