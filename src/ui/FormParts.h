#pragma once

#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <initializer_list>

class QComboBox;
class QGroupBox;

namespace qm {
class StyledButton;
}

namespace qm::parts {

// Small builders for forms laid out at design positions in twips.

inline void placeAt(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipRect(left, top, width, height));
}

inline void setPaletteColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// Buttons and check boxes fill with their own background role (Button), not Window.
inline void fillBackground(QWidget* widget, const QColor& color) {
    setPaletteColor(widget, QPalette::Window, color);
    if (widget->backgroundRole() != QPalette::Window)
        setPaletteColor(widget, widget->backgroundRole(), color);
    widget->setAutoFillBackground(true);
}

// A borderless frame of one colour.
inline QFrame* colouredFrame(QWidget* parent, const QColor& color, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    fillBackground(frame, color);
    return frame;
}

// A frame of one colour with its title.
QGroupBox* colouredGroup(QWidget* parent, const QString& title, const QColor& color,
                         const QString& name);

// A transparent label in the given font and colour.
inline QLabel* label(QWidget* parent, const QString& text, const QFont& font,
                     const QColor& color = Qt::black) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    setPaletteColor(label, QPalette::WindowText, color);
    return label;
}

// A text box whose text shows in the given font and colour.
inline QLineEdit* textBox(QWidget* parent, const QString& name, const QFont& font,
                          const QColor& color = Qt::black) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFont(font);
    setPaletteColor(box, QPalette::Text, color);
    return box;
}

// A box that shows every character it holds as "*".
inline QLineEdit* passwordBox(QWidget* parent, const QString& name, const QFont& font,
                              const QColor& color = Qt::black) {
    QLineEdit* box = textBox(parent, name, font, color);
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    return box;
}

// A drop-down that also takes typing; what is typed stays as typed (nothing
// added to the list, nothing completed).  Nothing chosen at first.
QComboBox* typingList(QWidget* parent, const QString& name, const QStringList& items = {});

// A button of the windows at its design place.
StyledButton* button(QWidget* parent, const QString& caption, int left, int top, int width = 1215,
                     int height = 495);

// Where a row's caption and its control stand across the form, in twips.
struct RowColumns {
    int captionLeft;
    int captionWidth;
    int controlLeft;
    int controlWidth;
};

// A caption and its control on one row from `top`; the caption sits 60 twips
// lower so its text lines up with the control's, and the control is its buddy.
QLabel* captionedRow(QWidget* parent, QWidget* control, const QString& caption, const QFont& font,
                     const RowColumns& columns, int top, int height = 330);

// A caption and its text box, the box kept in *box.
struct BoxRow {
    const char* caption;
    const char* name;
    bool hidden; // a password box
    QLineEdit** box;
};

// Captions at the left, their boxes at boxLeft, one row every 480 twips from top.
inline void boxRows(QWidget* parent, const QFont& font, std::initializer_list<BoxRow> rows, int top,
                    int captionWidth, int boxLeft, int boxWidth) {
    for (const BoxRow& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        *row.box = row.hidden ? passwordBox(parent, name, font) : textBox(parent, name, font);
        captionedRow(parent, *row.box, QString::fromLatin1(row.caption), font,
                     {240, captionWidth, boxLeft, boxWidth}, top);
        top += 480;
    }
}

} // namespace qm::parts
