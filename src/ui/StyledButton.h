#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>

namespace qm {

// The push button of the windows: a flat face colour with an embossed edge,
// drawn here rather than by the style so every window looks as designed.
// A button is named by its caption (objectName), so handlers and tests find it
// by the text the user sees.
class StyledButton : public QPushButton {
    Q_OBJECT
public:
    explicit StyledButton(const QString& caption, QWidget* parent = nullptr);

    // Caption font is the widget font; default "Verdana" 8.25 bold.
    void setCaptionFont(const QFont& font);
    void setFaceColor(const QColor& color);
    void setCaptionColor(const QColor& color);
    // dark: lower and right edge when raised; light: upper and left edge.
    void setEmbossColors(const QColor& dark, const QColor& light);
    // Tool-bar buttons show a picture and no caption.
    void setPicture(const QPixmap& picture);

    QColor faceColor() const { return m_face; }
    QColor captionColor() const { return m_caption; }
    QColor embossDark() const { return m_embossDark; }
    QColor embossLight() const { return m_embossLight; }
    QPixmap picture() const { return m_picture; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_face;
    QColor m_caption;
    QColor m_embossDark;
    QColor m_embossLight;
    QPixmap m_picture;
};

} // namespace qm
