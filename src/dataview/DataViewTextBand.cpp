/*
 * Stacks one label for each text object of a single band and keeps its text and visibility equal
 * to the buffer's. The labels are made once, in the constructor; after that follow refreshes the
 * one whose name a signal brings.
 */
#include "dataview/DataViewTextBand.h"

#include "data/DataViewBuffer.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QColor footerGrey(192, 192, 192);
const int footerPointSize = 12;

} // namespace

DataViewTextBand::DataViewTextBand(DataViewBuffer &buffer, DataViewTextObject::Band band, QWidget *parent)
    : QWidget(parent), m_buffer(buffer)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const bool footer = band == DataViewTextObject::Band::Footer;
    for (const DataViewTextObject &object : buffer.definition().textObjects) {
        if (object.band != band)
            continue;
        auto *label = new QLabel(this);
        label->setObjectName(object.name);
        // The texts are the program's own; they are never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(6, 2, 6, 2);
        if (footer) {
            QFont font = label->font();
            font.setPointSize(footerPointSize);
            label->setFont(font);
            // A label does not fill its own background by default, so without this the grey set
            // below would not show.
            label->setAutoFillBackground(true);
            QPalette colours = label->palette();
            colours.setColor(QPalette::Window, footerGrey);
            colours.setColor(QPalette::WindowText, Qt::black);
            label->setPalette(colours);
        }
        layout->addWidget(label);
        m_labels << label;
        // follow finds the label by name in m_labels, so the label must be in the list by now.
        // This call gives it its first text and visibility.
        follow(object.name);
    }
    // Both signals carry a name. One that belongs to a field or to another band finds no label
    // here and is ignored.
    connect(&buffer, &DataViewBuffer::textChanged, this, &DataViewTextBand::follow);
    connect(&buffer, &DataViewBuffer::visibilityChanged, this, &DataViewTextBand::follow);
}

QLabel *DataViewTextBand::label(const QString &name) const
{
    for (QLabel *label : m_labels) {
        if (label->objectName() == name)
            return label;
    }
    return nullptr;
}

void DataViewTextBand::follow(const QString &name)
{
    QLabel *shown = label(name);
    if (!shown)
        return;
    shown->setText(m_buffer.text(name));
    shown->setVisible(m_buffer.isVisible(name));
}
