#include "menus/SideBarBuilder.h"

#include "menus/SideBarLanguage.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace qm {

namespace {

QColor windowsColour(quint32 value) {
    return fromVbColor(value & 0xFFFFFFu);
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

bool buildTitle(SideBar& bar, const SideBarRequest& request, int height) {
    for (int points = request.pointSize; points >= 4; --points) {
        QFont font(substituteFamily(request.face));
        font.setPixelSize(SideBarFontPixels(points));
        font.setBold(request.bold);
        font.setItalic(request.italic);
        font.setUnderline(request.underline);
        const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, request.title);
        if (size.width() <= height && size.height() <= request.width) {
            bar.font = font;
            bar.titleWidth = size.width();
            bar.titleHeight = size.height();
            bar.title = request.title;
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

} // namespace qm
