/*
 * Sets the application's identity, installs the message presenter before opening the program, and
 * runs the event loop until quit.
 */
#include "app/Application.h"
#include "shell/MessageBoxPresenter.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tuvary"));
    QApplication::setApplicationVersion(QStringLiteral(TUVARY_VERSION));
    // The installed desktop entry: a desktop shows its name and icon for the windows.
    QApplication::setDesktopFileName(QStringLiteral("org.tuvary.Tuvary"));

    MessageBoxPresenter messageBoxes;
    Messages::install(&messageBoxes);

    // Declared after messageBoxes, so it is destroyed before the presenter is. The aboutToQuit
    // lambda can hold it by reference because exec returns first.
    Application tuvary;
    if (!tuvary.open())
        return 1;
    QObject::connect(&qtApplication, &QCoreApplication::aboutToQuit, [&tuvary] { tuvary.close(); });
    const int status = QApplication::exec();
    Messages::install(nullptr);
    return status;
}
