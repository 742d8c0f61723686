#pragma once

#include "cashbook/Posting.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <optional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QWidget;

namespace qm {

class AccountChooser;
class DayPicker;

// The parts the posting windows share, placed in twips.
namespace posting {

// A drop-down list that accepts no typing.
QComboBox* listBox(QWidget* parent, const QString& name);
// A caption left of its control.
void captioned(QWidget* parent, QWidget* control, const QString& text, int top, int height,
               int labelWidth = 1800);

// Date, description and amount of the "Transaction Details:" frame; the
// amount box takes digits only and starts at "0".
struct Details {
    DayPicker* date = nullptr;
    QPlainTextEdit* description = nullptr;
    QLineEdit* amount = nullptr;
};
Details detailBoxes(QWidget* frame);
// The "Transaction Details:" frame, placed at `twips` in `parent`, with its boxes.
Details detailsFrame(QWidget* parent, const QColor& colour, const QString& name,
                     const QRect& twips);
// The entry the boxes hold, or nothing once the refusal is shown and the
// cursor put into the box it is about (`accountBox` for a missing account).
std::optional<BookEntry> readEntry(const Details& boxes, std::optional<qint64> account,
                                   QWidget* accountBox, MoneyWay way);
// After a saved entry: the description emptied and the amount back to "0".
void clearEntry(const Details& boxes);

// The type, name and number boxes, chosen through the chooser returned.
AccountChooser* accountBoxes(QWidget* frame, QObject* owner);

} // namespace posting
} // namespace qm
