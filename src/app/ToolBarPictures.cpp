/*
 * Draws the toolbar's pictures in code. ToolBarPicture makes a transparent 32 by 32 pixmap, turns
 * on antialiasing and sets a thin dark pen, then passes the painter to one drawing function chosen
 * by the index. Each drawing function only sets brushes and pens and draws shapes in the same
 * 32-pixel coordinates, so shapes drawn later in a picture cover earlier ones.
 */
#include "app/ToolBarPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace qm {

namespace {

// Side of every picture in pixels; the fixed coordinates below assume it and do not scale with it.
constexpr int kSize = 32;
const QColor kInk(40, 40, 40);

void calendar(QPainter& p) {
    p.setBrush(Qt::white);
    p.drawRect(5, 6, 22, 21);
    p.setBrush(QColor(200, 40, 40));
    p.drawRect(5, 6, 22, 6);
    p.setBrush(kInk);
    // A 4 by 3 grid of dots, 5 apart across and 4 down: the last dot starts at x 23, y 23 and ends
    // at 25, inside the white page that ends at x 27, y 27.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(8 + col * 5, 15 + row * 4, 2, 2);
}

void banknote(QPainter& p) {
    p.setBrush(QColor(120, 190, 120));
    p.drawRect(3, 9, 26, 15);
    p.setBrush(QColor(230, 245, 230));
    p.drawEllipse(QPoint(16, 16), 5, 5);
}

void signedCoin(QPainter& p, const QColor& colour, bool plus) {
    p.setBrush(colour);
    p.drawEllipse(QPoint(16, 16), 12, 12);
    // A wide white pen draws the sign; it stays set only until this picture's painter ends.
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(10, 16, 22, 16);
    if (plus)
        p.drawLine(16, 10, 16, 22);
}

void person(QPainter& p, const QColor& colour) {
    p.setBrush(colour);
    p.drawEllipse(QPoint(16, 10), 6, 6);
    QPainterPath body;
    body.moveTo(5, 29);
    body.cubicTo(5, 15, 27, 15, 27, 29);
    body.closeSubpath();
    p.drawPath(body);
}

void ledger(QPainter& p) {
    p.setBrush(QColor(60, 90, 170));
    p.drawRect(7, 4, 18, 24);
    p.setBrush(Qt::white);
    p.drawRect(11, 9, 10, 5);
}

void document(QPainter& p) {
    p.setBrush(Qt::white);
    p.drawRect(7, 3, 18, 26);
    for (int y = 9; y <= 23; y += 4)
        p.drawLine(10, y, 22, y);
}

void bus(QPainter& p) {
    p.setBrush(QColor(240, 190, 40));
    p.drawRoundedRect(3, 8, 26, 15, 3, 3);
    p.setBrush(QColor(170, 210, 240));
    // Windows start at x 6, 12, 18 and 24; the last ends at 28, one pixel short of the body's
    // right edge at 29.
    for (int x = 6; x < 26; x += 6)
        p.drawRect(x, 11, 4, 4);
    p.setBrush(kInk);
    p.drawEllipse(QPoint(9, 24), 3, 3);
    p.drawEllipse(QPoint(23, 24), 3, 3);
}

void barChart(QPainter& p) {
    p.drawLine(4, 28, 28, 28);
    const int heights[] = {8, 16, 11, 20};
    const QColor colours[] = {QColor(200, 60, 60), QColor(60, 140, 60), QColor(60, 90, 170),
                              QColor(220, 150, 30)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        // Bars stand on the baseline at y 28: the fourth, 20 high at x 24, spans y 8 to 28.
        p.drawRect(6 + i * 6, 28 - heights[i], 4, heights[i]);
    }
}

void magnifier(QPainter& p) {
    p.setBrush(QColor(200, 230, 250));
    p.drawEllipse(QPoint(13, 13), 8, 8);
    p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(19, 19, 27, 27);
}

} // namespace

QPixmap ToolBarPicture(int index) {
    QPixmap picture(kSize, kSize);
    // Filled transparent so that the area outside each shape shows what lies behind the picture.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1));
    switch (index) {
    case 0:
        calendar(p);
        break;
    case 1:
        banknote(p);
        break;
    case 2:
        signedCoin(p, QColor(40, 150, 60), true);
        break;
    case 3:
        signedCoin(p, QColor(200, 50, 50), false);
        break;
    case 4:
        person(p, QColor(60, 120, 200));
        break;
    case 5:
        ledger(p);
        break;
    case 6:
        document(p);
        break;
    case 7:
        bus(p);
        break;
    case 8:
        barChart(p);
        break;
    case 9:
        magnifier(p);
        break;
    // An index outside 0 to 9 returns the empty transparent picture.
    default:
        break;
    }
    return picture;
}

} // namespace qm
