/*
 * Draws three scenes of a school for the picture strip, each with QPainter on a fixed 400 × 200
 * grid that is stretched over the requested size, so a scene fills any box it is given. Each
 * picture starts from a white image, sets up the grid scale, then paints back to front, later
 * shapes covering earlier ones. Two small helpers supply the shared sky and grass backdrop and a
 * simple tree, and each helper leaves its pen or brush changed for the caller to set again.
 */
#include "dashboard/StripPictures.h"

#include <QLinearGradient>
#include <QPainter>

namespace qm {

namespace {

// Every scene is drawn on a 400 x 200 grid stretched over the picture.
constexpr qreal kGridWidth = 400;
constexpr qreal kGridHeight = 200;

// Expanding to at least 1 × 1 keeps an empty or zero size drawable: a size of 0 × 240 gives a 1 ×
// 240 image.
QImage blank(QSize size) {
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void onGrid(QPainter& painter, QSize size) {
    painter.setRenderHint(QPainter::Antialiasing);
    // The two axes scale separately, so a 300 × 150 box gives 0.75 on both, while a box of another
    // shape stretches circles into ellipses.
    painter.scale(size.width() / kGridWidth, size.height() / kGridHeight);
}

// The horizon is in grid units: sky fades from dark to light down to it, grass from light to dark
// below it.
void skyAndGrass(QPainter& painter, qreal horizon) {
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(86, 150, 220));
    sky.setColorAt(1, QColor(196, 226, 250));
    painter.fillRect(QRectF(0, 0, kGridWidth, horizon), sky);
    QLinearGradient grass(0, horizon, 0, kGridHeight);
    grass.setColorAt(0, QColor(96, 170, 72));
    grass.setColorAt(1, QColor(52, 120, 44));
    painter.fillRect(QRectF(0, horizon, kGridWidth, kGridHeight - horizon), grass);
}

// Sizes follow the height: a tree of height 80 at x 25 on ground 160 has a trunk 8 wide from y 124
// to 160 and a crown centred at y 108 with radii 24 and 28.
void tree(QPainter& painter, qreal x, qreal ground, qreal height) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(110, 74, 40));
    painter.drawRect(
        QRectF(x - height * 0.05, ground - height * 0.45, height * 0.1, height * 0.45));
    painter.setBrush(QColor(40, 112, 48));
    painter.drawEllipse(QPointF(x, ground - height * 0.65), height * 0.3, height * 0.35);
}

} // namespace

QImage SchoolBuildingPicture(QSize size) {
    QImage image = blank(size);
    QPainter painter(&image);
    onGrid(painter, image.size());
    skyAndGrass(painter, 150);
    painter.setPen(Qt::NoPen);
    // Two wings and the taller middle block with its gable.
    painter.setBrush(QColor(178, 74, 58));
    painter.drawRect(QRectF(60, 70, 280, 85));
    painter.setBrush(QColor(196, 90, 70));
    painter.drawRect(QRectF(160, 45, 80, 110));
    painter.setBrush(QColor(120, 46, 40));
    painter.drawPolygon(QPolygonF({{150, 47}, {200, 15}, {250, 47}}));
    painter.drawRect(QRectF(52, 64, 296, 8));
    // Windows in two rows, and the door.
    painter.setBrush(QColor(230, 240, 250));
    // Three window columns on each side of the middle block, which spans 160 to 240.
    for (qreal x : {75, 105, 135, 255, 285, 315}) {
        painter.drawRect(QRectF(x, 85, 16, 18));
        painter.drawRect(QRectF(x, 118, 16, 18));
    }
    painter.drawEllipse(QPointF(200, 62), 9, 9);
    painter.setBrush(QColor(90, 56, 34));
    painter.drawRect(QRectF(186, 112, 28, 43));
    // The flag.
    painter.setPen(QPen(QColor(70, 70, 70), 2));
    painter.drawLine(QPointF(200, 15), QPointF(200, -5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(24, 120, 60));
    painter.drawRect(QRectF(200, -5, 22, 13));
    tree(painter, 25, 160, 80);
    tree(painter, 375, 160, 90);
    return image;
}

QImage PlayingFieldPicture(QSize size) {
    QImage image = blank(size);
    QPainter painter(&image);
    onGrid(painter, image.size());
    skyAndGrass(painter, 95);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 214, 80));
    painter.drawEllipse(QPointF(340, 35), 20, 20);
    // The trees stand at 100, just below the horizon at 95, so their trunks meet the grass.
    for (qreal x : {20.0, 70.0, 120.0, 300.0, 380.0})
        tree(painter, x, 100, 70);
    // The pitch's markings and a goal.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(240, 250, 240), 2));
    painter.drawRect(QRectF(40, 115, 320, 80));
    painter.drawLine(QPointF(200, 115), QPointF(200, 195));
    painter.drawEllipse(QPointF(200, 155), 22, 22);
    painter.setPen(QPen(Qt::white, 3));
    // The goal is an open polyline: two posts and a crossbar, with no bottom line.
    painter.drawPolyline(QPolygonF({{30, 170}, {30, 135}, {55, 135}, {55, 170}}));
    // The ball.
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(230, 170), 6, 6);
    return image;
}

QImage LibraryPicture(QSize size) {
    QImage image = blank(size);
    QPainter painter(&image);
    onGrid(painter, image.size());
    painter.fillRect(QRectF(0, 0, kGridWidth, kGridHeight), QColor(236, 222, 196));
    painter.fillRect(QRectF(0, 170, kGridWidth, 30), QColor(150, 100, 60));
    // The window with its panes.
    painter.setPen(QPen(QColor(120, 84, 50), 4));
    painter.setBrush(QColor(176, 214, 244));
    painter.drawRect(QRectF(290, 25, 80, 70));
    painter.drawLine(QPointF(330, 25), QPointF(330, 95));
    painter.drawLine(QPointF(290, 60), QPointF(370, 60));
    // Shelves of books in many colours.
    const QColor spines[] = {QColor(170, 40, 40), QColor(40, 80, 150),  QColor(220, 170, 40),
                             QColor(40, 120, 70), QColor(110, 50, 120), QColor(200, 110, 40)};
    painter.setPen(Qt::NoPen);
    // Shelf planks at 60, 110 and 160; books stand on each plank, drawn upward from its top.
    for (int shelf = 0; shelf < 3; ++shelf) {
        const qreal base = 60 + shelf * 50;
        painter.setBrush(QColor(120, 84, 50));
        painter.drawRect(QRectF(20, base, 240, 6));
        qreal x = 26;
        for (int book = 0; x < 250; ++book) {
            // As book × 7 is a multiple of 7, each shelf's books share one width: 8, 11 and 14 for
            // shelves 0, 1 and 2.
            const qreal width = 8 + (book * 7 + shelf * 3) % 7;
            // Heights vary by book between 30 and 41: on shelf 0, books 0 to 3 are 30, 35, 40 and
            // 33 tall.
            const qreal height = 30 + (book * 5 + shelf) % 12;
            // The shelf × 2 offset starts each shelf on another colour: spines 0, 2 and 4.
            painter.setBrush(spines[(book + shelf * 2) % 6]);
            painter.drawRect(QRectF(x, base - height, width, height));
            x += width + 2;
        }
    }
    // A reading table.
    painter.setBrush(QColor(132, 90, 54));
    painter.drawRect(QRectF(280, 130, 100, 10));
    painter.drawRect(QRectF(288, 140, 6, 30));
    painter.drawRect(QRectF(366, 140, 6, 30));
    return image;
}

} // namespace qm
