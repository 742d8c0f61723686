#pragma once

#include <QProxyStyle>

namespace qm {

class OwnerDrawnMenus;

// Sizes and paints the items of the owner-drawn popups from their records;
// popups without records keep the application style's look.
class MenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit MenuStyle(OwnerDrawnMenus& menus);

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    bool drawItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;

    OwnerDrawnMenus& m_menus;
};

} // namespace qm
