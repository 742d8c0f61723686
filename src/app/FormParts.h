#pragma once

#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace qm::parts {

// Small builders for forms laid out at design positions in twips.

inline void placeAt(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipRect(left, top, width, height));
}

inline void fillBackground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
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

// A transparent label in the given font and colour.
inline QLabel* label(QWidget* parent, const QString& text, const QFont& font,
                     const QColor& color = Qt::black) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A text box whose text shows in the given font and colour.
inline QLineEdit* textBox(QWidget* parent, const QString& name, const QFont& font,
                          const QColor& color = Qt::black) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFont(font);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, color);
    box->setPalette(palette);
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

} // namespace qm::parts
