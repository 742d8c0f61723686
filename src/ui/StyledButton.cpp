/*
 * Paints the push button itself, in this order: the face fill, a dark outline, and a two-tone
 * emboss whose colours swap while the button is pressed or checked. Then comes an optional
 * picture, placed above the caption when both are set, and a caption drawn etched when disabled.
 * Last, the style's focus frame is drawn. Each setter stores its value and schedules a repaint.
 * setPicture also calls updateGeometry, because sizeHint depends on the picture.
 */
#include "ui/StyledButton.h"

#include "ui/Colors.h"
#include "ui/Fonts.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace qm {

namespace {
constexpr QColor kDisabledCaption(128, 128, 128);
constexpr QColor kOutline(64, 64, 64);
// Used below to inset the content area past the outline and emboss on every side.
constexpr int kEdge = 2; // outline plus one emboss line
} // namespace

StyledButton::StyledButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), m_face(colors::kButtonFace), m_caption(colors::kBlack),
      m_embossDark(colors::kEmbossLightGrey), m_embossLight(colors::kEmbossWhite) {
    setObjectName(caption);
    setFont(designFont(QStringLiteral("Verdana"), 8.25, true));
}

void StyledButton::setCaptionFont(const QFont& font) {
    setFont(font);
}

void StyledButton::setFaceColor(const QColor& color) {
    m_face = color;
    update();
}

void StyledButton::setCaptionColor(const QColor& color) {
    m_caption = color;
    update();
}

void StyledButton::setEmbossColors(const QColor& dark, const QColor& light) {
    m_embossDark = dark;
    m_embossLight = light;
    update();
}

void StyledButton::setPicture(const QPixmap& picture) {
    m_picture = picture;
    updateGeometry();
    update();
}

QSize StyledButton::sizeHint() const {
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text());
    // For example, a 50×13 caption gives 66×23. A 32×32 picture then widens this to at least
    // 40×40, giving 66×40, and with a caption the picture's height is added: 66×72.
    QSize size(textSize.width() + 16, textSize.height() + 10);
    if (!m_picture.isNull()) {
        const QSize pic = m_picture.deviceIndependentSize().toSize();
        size = size.expandedTo(pic + QSize(8, 8));
        if (!text().isEmpty())
            size.rheight() += pic.height();
    }
    return size;
}

void StyledButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    // A checked button is drawn sunken too, so a toggled button stays looking pressed.
    const bool sunken = isDown() || isChecked();

    p.fillRect(r, m_face);

    // Outline, then the emboss: light above and left when raised, swapped when pressed.
    p.setPen(kOutline);
    // The one-pixel pen draws one pixel beyond the rectangle's width and height, so the rectangle
    // is shrunk by one to keep the outline inside the widget.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect inner = r.adjusted(1, 1, -2, -2);
    const QColor topLeft = sunken ? m_embossDark : m_embossLight;
    const QColor bottomRight = sunken ? m_embossLight : m_embossDark;
    p.setPen(topLeft);
    p.drawLine(inner.topLeft(), inner.topRight());
    p.drawLine(inner.topLeft(), inner.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(inner.bottomLeft(), inner.bottomRight());
    p.drawLine(inner.topRight(), inner.bottomRight());

    QRect content = r.adjusted(kEdge, kEdge, -kEdge, -kEdge);
    // Shifting the picture and caption one pixel down and right completes the pressed look.
    if (sunken)
        content.translate(1, 1);

    if (!m_picture.isNull()) {
        const QSize pic = m_picture.deviceIndependentSize().toSize();
        QRect picRect(QPoint(), pic);
        picRect.moveCenter(content.center());
        if (!text().isEmpty()) {
            // With a caption, the picture sits 2 pixels below the content top, and the caption is
            // centred in the space from the picture's bottom down.
            picRect.moveTop(content.top() + 2);
            content.setTop(picRect.bottom());
        }
        // Half opacity greys the picture when disabled; it is reset so the caption draws at full
        // strength.
        p.setOpacity(isEnabled() ? 1.0 : 0.5);
        p.drawPixmap(picRect, m_picture);
        p.setOpacity(1.0);
    }

    if (!text().isEmpty()) {
        p.setFont(font());
        if (!isEnabled()) {
            // Etched look: a white copy one pixel down and right, grey on top.
            p.setPen(m_embossLight);
            p.drawText(content.translated(1, 1), Qt::AlignCenter | Qt::TextShowMnemonic, text());
        }
        p.setPen(isEnabled() ? m_caption : kDisabledCaption);
        p.drawText(content, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // An inset of 4 keeps the focus frame clear of the outline and emboss.
        focus.rect = r.adjusted(4, 4, -4, -4);
        focus.backgroundColor = m_face;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

} // namespace qm
