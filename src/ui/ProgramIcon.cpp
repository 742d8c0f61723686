/*
 * Draws the program's emblem, a shield, cap and book, as QPainter paths on a 100 by 100 grid, so
 * one drawing serves any size. DrawProgramEmblem fits that grid into the largest square centred in
 * the given box. ProgramEmblemImage paints it onto a transparent square image, and ProgramIcon
 * gathers such images at fixed sizes into one QIcon. The painter's state is saved and restored
 * around the drawing, so the caller's pen, brush and transform come back unchanged.
 */
#include "ui/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qm {

namespace {
constexpr QColor kShield(30, 60, 120);
constexpr QColor kShieldEdge(14, 30, 66);
constexpr QColor kGold(232, 176, 36);
constexpr QColor kPage(255, 255, 255);
constexpr QColor kSpine(180, 190, 210);
} // namespace

void DrawProgramEmblem(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 100 x 100 grid, centred in the box.
    const qreal side = std::min(box.width(), box.height());
    // Translate first, then scale, so the offset stays in the box's own units; a 200 x 100 box
    // gives side 100, an offset of (50, 0) and a scale of 1.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 100.0, side / 100.0);

    // Starts at the top centre (50, 3), curves out to the right shoulder (93, 10), down to the
    // point (50, 97), up to the left shoulder (7, 10) and back; the 4-unit edge scales with the
    // emblem.
    QPainterPath shield;
    shield.moveTo(50, 3);
    shield.cubicTo(66, 11, 80, 12, 93, 10);
    shield.cubicTo(95, 48, 82, 80, 50, 97);
    shield.cubicTo(18, 80, 5, 48, 7, 10);
    shield.cubicTo(20, 12, 34, 11, 50, 3);
    shield.closeSubpath();
    painter.setPen(QPen(kShieldEdge, 4));
    painter.setBrush(kShield);
    painter.drawPath(shield);

    // Mortarboard: the board, then the cap beneath it and a tassel.
    painter.setPen(Qt::NoPen);
    // Gold with no outline: a diamond board spanning x 20 to 80 and y 18 to 42, the cap below it,
    // then a round-ended tassel at x 74.
    painter.setBrush(kGold);
    painter.drawPolygon(QPolygonF({{50, 18}, {80, 30}, {50, 42}, {20, 30}}));
    painter.drawRect(QRectF(36, 35, 28, 9));
    painter.setPen(QPen(kGold, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(74, 33), QPointF(74, 46));

    // Open book.
    painter.setPen(QPen(kSpine, 2));
    painter.setBrush(kPage);
    // The two pages mirror each other about x 50 and share the spine from (50, 58) to (50, 81).
    QPainterPath left;
    left.moveTo(50, 58);
    left.cubicTo(40, 52, 29, 52, 20, 55);
    left.lineTo(20, 78);
    left.cubicTo(29, 75, 40, 75, 50, 81);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(50, 58);
    right.cubicTo(60, 52, 71, 52, 80, 55);
    right.lineTo(80, 78);
    right.cubicTo(71, 75, 60, 75, 50, 81);
    right.closeSubpath();
    painter.drawPath(left);
    painter.drawPath(right);
    painter.restore();
}

QImage ProgramEmblemImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so the fill gives the transparent corners around
    // the emblem.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawProgramEmblem(painter, QRectF(0, 0, size, size));
    // Ends the painter before the image is returned, so all drawing has finished by then.
    painter.end();
    return image;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(ProgramEmblemImage(size)));
    return icon;
}

} // namespace qm
