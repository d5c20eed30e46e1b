#pragma once

#include <QDialog>

// The about window: the program's name, version and release date, whom to
// call, and the corn picture. It has no title bar; Close is the only way out.
class w_version : public QDialog
{
    Q_OBJECT

public:
    explicit w_version(QWidget *parent = nullptr);

    // Window placement in the designed layout units, from the frame's corner.
    static QPoint designedPosition();

public slots:
    // Neither Escape nor the window manager closes the window.
    void reject() override {}

protected:
    void paintEvent(QPaintEvent *event) override;
};
