#pragma once

#include "data/DataViewDefinition.h"

#include <QWidget>

class DataViewBuffer;
class QLabel;

// The text objects of one band of a layout (the captions above or below the
// rows), one above the other, each named after its object and following the
// buffer's text and visibility. The footer captions of this system's grids
// are set off on a grey background in a 12-point font.
class DataViewTextBand : public QWidget
{
    Q_OBJECT

public:
    DataViewTextBand(DataViewBuffer &buffer, DataViewTextObject::Band band, QWidget *parent = nullptr);

    // The label showing a text object, nullptr when the band has none of that name.
    QLabel *label(const QString &name) const;

private:
    void follow(const QString &name);

    DataViewBuffer &m_buffer;
    QList<QLabel *> m_labels;
};
