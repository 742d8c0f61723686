#include "menus/SideBarBuilder.h"

#include "menus/SideBarLanguage.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <algorithm>

namespace qm {

namespace {

QColor windowsColour(quint32 value) {
    return fromBgr(value & 0xFFFFFFu);
}

// The picture a named label shows, in the active child window when the owner
// is a frame with one, else in the owner itself.
QPixmap controlPicture(const SideBarRequest& request, const QWidget* owner) {
    if (!owner)
        return {};
    const QWidget* scope = owner;
    if (const auto* area = owner->findChild<QMdiArea*>()) {
        if (const QMdiSubWindow* active = area->activeSubWindow(); active && active->widget())
            scope = active->widget();
    }
    for (const QLabel* label : scope->findChildren<QLabel*>(request.control)) {
        if (request.index && label->property("index") != QVariant(*request.index))
            continue;
        return label->pixmap();
    }
    return {};
}

// Titles are never set smaller than this, in points: below it they cannot be read.
constexpr int kReadablePoints = 7;
// Pixels kept clear at each end of a title, so that no letter touches the popup's edge.
constexpr int kTitleMargin = 2;

QFont titleFont(const SideBarRequest& request, int points) {
    QFont font(substituteFamily(request.face));
    font.setPixelSize(SideBarFontPixels(points));
    font.setBold(request.bold);
    font.setItalic(request.italic);
    font.setUnderline(request.underline);
    return font;
}

void setTitle(SideBar& bar, const SideBarRequest& request, const QFont& font, QSize size) {
    bar.font = font;
    bar.titleWidth = size.width();
    bar.titleHeight = size.height();
    bar.title = request.title;
}

// The largest size that fits the popup with a margin at each end, down to the
// readable size.  A title that fits only smaller, down to 4 points, is set at
// the readable size and lengthens the popup instead; one that does not fit
// even at 4 points drops the side bar.
bool buildTitle(SideBar& bar, const SideBarRequest& request, int height) {
    const int readable = std::min(request.pointSize, kReadablePoints);
    for (int points = request.pointSize; points >= 4; --points) {
        const QFont font = titleFont(request, points);
        const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, request.title);
        if (size.height() > request.width)
            continue;
        const bool clear = request.title.isEmpty() || size.width() + 2 * kTitleMargin <= height;
        if (points >= readable && clear) {
            setTitle(bar, request, font, size);
            return true;
        }
        if (points <= readable && size.width() <= height) {
            const QFont shown = titleFont(request, readable);
            const QSize need = QFontMetrics(shown).size(Qt::TextSingleLine, request.title);
            if (need.height() > request.width)
                return false;
            setTitle(bar, request, shown, need);
            bar.length = need.width() + 2 * kTitleMargin;
            return true;
        }
    }
    return false;
}

} // namespace

SideBar BuildSideBar(const QString& caption, int height, const QColor& menuColour,
                     const QWidget* owner) {
    const SideBarRequest request = ParseSideBar(caption);
    SideBar bar;
    bar.back =
        request.back == SideBarRequest::Back::Value ? windowsColour(request.backColor) : menuColour;
    switch (request.kind) {
    case SideBarRequest::Kind::Text:
        if (!buildTitle(bar, request, height))
            return {};
        bar.gradient = request.gradient;
        bar.fore = windowsColour(request.foreColor);
        break;
    case SideBarRequest::Kind::Handle:
        // Window-system picture handles have no counterpart here.
        return {};
    case SideBarRequest::Kind::Control: {
        const QPixmap picture = controlPicture(request, owner);
        if (picture.isNull() || request.width <= 0)
            return {};
        const FittedPicture fitted =
            FitSideBarPicture(picture.width(), picture.height(), request.width, height);
        bar.picture = picture;
        bar.pictureRect = QRect(fitted.x, fitted.y, fitted.width, fitted.height);
        if (request.back == SideBarRequest::Back::PictureCorner) {
            const QColor corner = picture.toImage().pixelColor(0, 0);
            // A transparent corner shows the menu.
            bar.back = corner.alpha() == 0 ? menuColour : QColor(corner.rgb());
        }
        break;
    }
    }
    bar.width = request.width;
    return bar;
}

void LoadSideBarFont(const QString& caption) {
    const SideBarRequest request = ParseSideBar(caption);
    if (request.kind != SideBarRequest::Kind::Text || request.title.isEmpty())
        return;
    const QFont font = titleFont(request, request.pointSize);
    const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, request.title);
    // Drawn turned once, as the strip draws it, so that its turned letters are ready too.
    QImage scratch(std::max(size.height(), 1), std::max(size.width(), 1), QImage::Format_RGB32);
    QPainter painter(&scratch);
    painter.translate(0, size.width());
    painter.rotate(-90);
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     request.title);
}

} // namespace qm
