#pragma once

#include "data/DataViewBuffer.h"
#include "dataview/DataViewForm.h"
#include "dataview/DataViewGrid.h"
#include "dataview/DataViewWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// Drives a data view widget the way an operator does: clicks at the place a
// field is drawn, keys to whatever has the keyboard focus. The widget sits in
// a window beside another entry field, somewhere else for the focus to go.
class DataViewDriver
{
public:
    enum class Presentation { Grid, Form };

    DataViewDriver(DataViewBuffer &buffer, Presentation presentation, QSize size = QSize(900, 500)) : buffer(buffer)
    {
        if (presentation == Presentation::Grid)
            widget = new DataViewGrid(buffer, &window);
        else
            widget = new DataViewForm(buffer, &window);
        other = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(widget, 1);
        layout->addWidget(other);
        window.resize(size);
        window.show();
        ready = QTest::qWaitForWindowActive(&window);
        widget->setFocus();
    }
    // Over a buffer of its own, kept until the widget is gone.
    DataViewDriver(std::unique_ptr<DataViewBuffer> ownBuffer, Presentation presentation,
                   QSize size = QSize(900, 500))
        : DataViewDriver(*ownBuffer, presentation, size)
    {
        m_ownBuffer = std::move(ownBuffer);
    }

    QWidget *focus() const
    {
        QWidget *focused = QApplication::focusWidget();
        return focused ? focused : widget->focusProxy();
    }

    void click(long row, const QString &field, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(widget->rowArea(), button, {}, widget->fieldRect(row, field).center());
    }
    void clickAt(const QPoint &point) { QTest::mouseClick(widget->rowArea(), Qt::LeftButton, {}, point); }
    void doubleClick(long row, const QString &field)
    {
        QTest::mouseDClick(widget->rowArea(), Qt::LeftButton, {}, widget->fieldRect(row, field).center());
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(focus(), key, modifiers); }
    // Each key goes where the focus is when it is typed, as the first key may open an editor.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(focus(), c.toLatin1());
    }

    // The text in the open editor: a line edit's text or a combo box's shown item.
    QString editorText() const
    {
        QWidget *editor = widget->activeEditor();
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            return line->text();
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            return combo->currentText();
        return {};
    }

    // What the rows look like now, and how many pixels of a part of it are
    // clearly red (the colour of negative money).
    QImage paintedRows() const { return widget->rowArea()->grab().toImage(); }
    static int redPixels(const QImage &image, const QRect &area)
    {
        int red = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        }
        return red;
    }

private:
    // Declared before the window, so that it outlives the widget.
    std::unique_ptr<DataViewBuffer> m_ownBuffer;

public:
    DataViewBuffer &buffer;
    QWidget window;
    DataViewWidget *widget = nullptr;
    QLineEdit *other = nullptr;
    bool ready = false;
};

Q_DECLARE_METATYPE(DataViewDriver::Presentation)
