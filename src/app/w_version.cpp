/*
 * Builds the about window from fixed positions in layout units, which pixels turns into screen
 * pixels for the window, its labels, the picture and the button alike. The constructor lays
 * everything out once, and the frame asks designedPosition where to put the window. As reject does
 * nothing, the button's accept is what ends the dialog.
 */
#include "app/w_version.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

namespace {

// Layout units: a 32nd of the system font's average character width across
// and a 64th of its height down, 7 and 16 pixels on a 96 dpi screen.
QRect pixels(int x, int y, int width, int height)
{
    // Whole-number division rounds down: the window's 2176 by 1208 units become 476 by 302 pixels,
    // and an x of 69 becomes 15. Multiplying before dividing keeps the precision.
    auto across = [](int units) { return units * 7 / 32; };
    auto down = [](int units) { return units / 4; };
    return {across(x), down(y), across(width), down(height)};
}

QFont boldArial(int points)
{
    // The metric twin of Arial, so the texts fill their designed widths.
    QFont font(QStringLiteral("Liberation Sans"), points, QFont::Bold);
    // Steers the font matching to another sans-serif face where the named family is not installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// One text of the window. The rectangle holds layout units, not pixels, and must go through pixels
// before use.
struct LabelDefinition
{
    const char *name;
    QString text;
    int points;
    QRect units;
};

QPixmap cornPicture(QSize size)
{
    QSvgRenderer corn(QStringLiteral(":/pictures/corn.svg"));
    // Drawn at twice the size and marked with a pixel ratio of 2, so it stays sharp on dense
    // screens while the painter keeps working in the control's own coordinates. A control of 99 by
    // 113 gets a picture of 198 by 226.
    QPixmap picture(size * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Fitted into the control without stretching the drawing.
    const QSizeF drawn = corn.defaultSize().scaled(size, Qt::KeepAspectRatio);
    corn.render(&painter, QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2),
                                 drawn));
    return picture;
}

} // namespace

w_version::w_version(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("w_version"));
    setWindowTitle(QStringLiteral("About Tuvary Program"));
    setFixedSize(pixels(0, 0, 2176, 1208).size());

    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    // The labels take no input but are read like enabled text.
    white.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
    setPalette(white);
    setAutoFillBackground(true);

    const QList<LabelDefinition> labels = {
        {"st_1", QStringLiteral("Tuvary Program"), 20, {32, 32, 2089, 164}},
        {"st_2", QStringLiteral("Version 2.20.99"), 16, {745, 232, 773, 108}},
        {"st_9", QStringLiteral("04/23/99"), 10, {992, 352, 247, 76}},
        {"st_3", QStringLiteral("For Assistance and Comments Please Call or Write:"), 12, {247, 444, 1806, 76}},
        {"st_4", QStringLiteral("Ann Lutz or Ray Okafor"), 10, {672, 540, 878, 84}},
        {"st_8", QStringLiteral("Prairie Crop Services, Tuvary Desk"), 10, {471, 612, 1303, 76}},
        {"st_5", QStringLiteral("2140 Granary Road"), 10, {617, 676, 983, 76}},
        {"st_6", QStringLiteral("Alden, SD 57999"), 10, {795, 752, 549, 76}},
        {"st_7", QStringLiteral("(605) 555-0142"), 10, {768, 832, 613, 76}},
    };
    for (const LabelDefinition &definition : labels) {
        auto *label = new QLabel(definition.text, this);
        label->setObjectName(QLatin1String(definition.name));
        label->setFont(boldArial(definition.points));
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(pixels(definition.units.x(), definition.units.y(), definition.units.width(),
                                  definition.units.height()));
        label->setEnabled(false);
    }

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("p_1"));
    picture->setAccessibleName(QStringLiteral("Corn"));
    picture->setGeometry(pixels(69, 720, 453, 452));
    picture->setPixmap(cornPicture(picture->size()));

    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cb_close"));
    close->setFont(boldArial(10));
    close->setGeometry(pixels(887, 940, 462, 108));
    // As the default button with the focus, it lets the keyboard close the window, which Escape
    // cannot.
    close->setDefault(true);
    close->setFocus();
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// An offset, not a screen position: it comes to 182, 90, so a frame at 100, 50 puts the window at
// 282, 140.
QPoint w_version::designedPosition()
{
    return pixels(832, 360, 0, 0).topLeft();
}

void w_version::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // Without a title bar the window needs an edge of its own over the sheets.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline falls one pixel beyond the rectangle's width and height, so both are
    // reduced by one. Otherwise the right and bottom edges would lie outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
