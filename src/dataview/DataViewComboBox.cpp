/*
 * Sends printable keys to a type-ahead search over the entries and leaves other keys to QComboBox.
 * Every pick, by mouse or by typing, ends in m_picked.
 */
#include "dataview/DataViewComboBox.h"

#include <QApplication>
#include <QKeyEvent>

DataViewComboBox::DataViewComboBox(QWidget *parent)
    : QComboBox(parent), m_search(QApplication::keyboardInputInterval())
{
    m_clock.start();
    // Qt emits activated for the operator's choices and not for setCurrentIndex(), so loading a
    // value does not count as a pick.
    connect(this, &QComboBox::activated, this, [this] { m_picked = true; });
}

QStringList DataViewComboBox::entries() const
{
    QStringList shown;
    shown.reserve(count());
    for (int row = 0; row < count(); ++row)
        shown << itemText(row);
    return shown;
}

void DataViewComboBox::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const qint64 now = m_clock.elapsed();
    // A space starts no search: on its own it opens the list.
    if (!printable || (typed == QLatin1String(" ") && !m_search.isTyping(now))) {
        QComboBox::keyPressEvent(event);
        return;
    }
    const int row = m_search.type(typed, now, entries(), currentIndex());
    if (row >= 0 && row != currentIndex()) {
        setCurrentIndex(row);
        // setCurrentIndex() does not emit this itself; the connection in the constructor then sets
        // m_picked.
        emit activated(row);
    } else if (row >= 0) {
        m_picked = true;
    }
    // Taken even when nothing matched, so the key does not travel on to the parent.
    event->accept();
}
