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
QPixmap controlPicture(const SideBarSpec& spec, const QWidget* owner) {
    if (!owner)
        return {};
    const QWidget* scope = owner;
    if (const auto* area = owner->findChild<QMdiArea*>()) {
        if (const QMdiSubWindow* active = area->activeSubWindow(); active && active->widget())
            scope = active->widget();
    }
    for (const QLabel* label : scope->findChildren<QLabel*>(spec.control)) {
        if (spec.index && label->property("index") != QVariant(*spec.index))
            continue;
        return label->pixmap();
    }
    return {};
}

bool buildTitle(SideBar& bar, const SideBarSpec& spec, int height) {
    for (int points = spec.pointSize; points >= 4; --points) {
        QFont font(substituteFamily(spec.face));
        font.setPixelSize(SideBarFontPixels(points));
        font.setBold(spec.bold);
        font.setItalic(spec.italic);
        font.setUnderline(spec.underline);
        const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, spec.title);
        if (size.width() <= height && size.height() <= spec.width) {
            bar.font = font;
            bar.titleWidth = size.width();
            bar.titleHeight = size.height();
            bar.title = spec.title;
            return true;
        }
    }
    return false;
}

} // namespace

SideBar BuildSideBar(const QString& caption, int height, const QColor& menuColour,
                     const QWidget* owner) {
    const SideBarSpec spec = ParseSideBar(caption);
    SideBar bar;
    bar.back = spec.back == SideBarSpec::Back::Value ? windowsColour(spec.backColor) : menuColour;
    switch (spec.kind) {
    case SideBarSpec::Kind::Text:
        if (!buildTitle(bar, spec, height))
            return {};
        bar.gradient = spec.gradient;
        bar.fore = windowsColour(spec.foreColor);
        break;
    case SideBarSpec::Kind::Handle:
        // Window-system picture handles have no counterpart here.
        return {};
    case SideBarSpec::Kind::Control: {
        const QPixmap picture = controlPicture(spec, owner);
        if (picture.isNull() || spec.width <= 0)
            return {};
        const FittedPicture fitted =
            FitSideBarPicture(picture.width(), picture.height(), spec.width, height);
        bar.picture = picture;
        bar.pictureRect = QRect(fitted.x, fitted.y, fitted.width, fitted.height);
        if (spec.back == SideBarSpec::Back::PictureCorner) {
            const QColor corner = picture.toImage().pixelColor(0, 0);
            // A transparent corner shows the menu.
            bar.back = corner.alpha() == 0 ? menuColour : QColor(corner.rgb());
        }
        break;
    }
    }
    bar.width = spec.width;
    return bar;
}

} // namespace qm
