/*
 * Pins the application palette and QMenu font for the lifetime of one object, so painted pixels
 * can be compared exactly. The constructor saves the current palette and menu font, then installs
 * fixed colours and a 12-pixel DejaVu Sans menu font. The destructor puts the saved ones back. The
 * colours are public constants that tests compare grabbed pixels against.
 */
#pragma once

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace qm::test {

// The system colours and menu font the menus are drawn in, pinned for a test
// and put back after it.
class PinnedLook {
public:
    // Each constant fills one palette role below. For example, the menu colour is Window, the
    // shadow is Dark, the grey text is disabled WindowText and the button face is Button.
    static inline const QColor kMenu{212, 208, 200};
    static inline const QColor kMenuText{0, 0, 0};
    static inline const QColor kHighlight{10, 36, 106};
    static inline const QColor kHighlightText{250, 250, 250};
    static inline const QColor kShadow{128, 128, 128};
    static inline const QColor kGrayText{100, 100, 100};
    static inline const QColor kButtonHighlight{255, 255, 255};
    static inline const QColor kLight3d{230, 230, 230};
    static inline const QColor kButtonFace{192, 192, 192};

    PinnedLook() : m_palette(QApplication::palette()), m_font(QApplication::font("QMenu")) {
        // The palette starts from a default QPalette, not the saved one, so roles not set here
        // take Qt's defaults.
        QPalette palette;
        palette.setColor(QPalette::Window, kMenu);
        palette.setColor(QPalette::WindowText, kMenuText);
        palette.setColor(QPalette::Highlight, kHighlight);
        palette.setColor(QPalette::HighlightedText, kHighlightText);
        palette.setColor(QPalette::Dark, kShadow);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, kGrayText);
        palette.setColor(QPalette::Light, kButtonHighlight);
        palette.setColor(QPalette::Midlight, kLight3d);
        palette.setColor(QPalette::Button, kButtonFace);
        QApplication::setPalette(palette);
        QFont font(QStringLiteral("DejaVu Sans"));
        // A pixel size keeps the menu font's size independent of the screen's resolution.
        font.setPixelSize(12);
        QApplication::setFont(font, "QMenu");
    }
    ~PinnedLook() {
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font, "QMenu");
    }
    // A copy would restore the saved look a second time on destruction.
    PinnedLook(const PinnedLook&) = delete;
    PinnedLook& operator=(const PinnedLook&) = delete;

private:
    QPalette m_palette;
    QFont m_font;
};

} // namespace qm::test
