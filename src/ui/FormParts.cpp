/*
 * Builds the form parts that are not inline: each builder makes its widget a child of `parent`,
 * gives it a name, and places it in twips through placeAt. captionedRow also makes the caption its
 * control's buddy.
 */
#include "ui/FormParts.h"

#include "ui/StyledButton.h"

#include <QComboBox>
#include <QGroupBox>

namespace qm::parts {

QGroupBox* colouredGroup(QWidget* parent, const QString& title, const QColor& color,
                         const QString& name) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    fillBackground(box, color);
    return box;
}

QComboBox* typingList(QWidget* parent, const QString& name, const QStringList& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->addItems(items);
    // addItems makes the first entry current; index -1 and an emptied edit line together start the
    // box with nothing chosen.
    box->setCurrentIndex(-1);
    box->clearEditText();
    return box;
}

StyledButton* button(QWidget* parent, const QString& caption, int left, int top, int width,
                     int height) {
    auto* styled = new StyledButton(caption, parent);
    placeAt(styled, left, top, width, height);
    return styled;
}

QLabel* captionedRow(QWidget* parent, QWidget* control, const QString& caption, const QFont& font,
                     const RowColumns& columns, int top, int height) {
    QLabel* text = label(parent, caption, font);
    // Example: with top 1000 the caption stands at 1060 and is 255 twips high, while the control
    // starts at 1000 with its own height.
    placeAt(text, columns.captionLeft, top + 60, columns.captionWidth, 255);
    placeAt(control, columns.controlLeft, top, columns.controlWidth, height);
    text->setBuddy(control);
    return text;
}

} // namespace qm::parts
