#pragma once

#include "ui/FormParts.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace qm {

// The parts the staff and transport windows are built of, placed in twips.
namespace staffparts {

QFont windowFont(); // Verdana 8.25 bold
// The date the birth-date and leaving-date pickers show before a record is loaded.
QDate birthStart();

QGroupBox* frame(QWidget* parent, const QString& title, const QColor& color, const QString& name,
                 int left, int top, int width, int height);
QLineEdit* lineBox(QWidget* parent, const QString& name);
QPlainTextEdit* multiBox(QWidget* parent, const QString& name);
// A drop-down list to pick from, no typing.
QComboBox* pickList(QWidget* parent, const QString& name);
// parts::typingList in the window font.
QComboBox* typingList(QWidget* parent, const QString& name, const QStringList& items = {});
QDateEdit* datePicker(QWidget* parent, const QString& name, const QDate& date);
QCheckBox* checkBox(QWidget* parent, const QString& caption, const QString& name);
using parts::button;

// A caption at (left, top) and its control right of it, `captionWidth` apart.
template <class Control>
Control* row(QWidget* parent, Control* control, const QString& caption, int left, int top,
             int captionWidth, int width, int height = 330);
void placeRow(QWidget* parent, QWidget* control, const QString& caption, int left, int top,
              int captionWidth, int width, int height);

template <class Control>
Control* row(QWidget* parent, Control* control, const QString& caption, int left, int top,
             int captionWidth, int width, int height) {
    placeRow(parent, control, caption, left, top, captionWidth, width, height);
    return control;
}

// The multi-line box's text as it is stored (CR LF line breaks).
QString text(const QPlainTextEdit* box);

} // namespace staffparts

} // namespace qm
