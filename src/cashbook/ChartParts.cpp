/*
 * Builds the layout the chart-of-accounts windows share and places captions in its left frame.
 * buildFrames sets the form's font, background and size, fills the left frame with a wrapping
 * heading and Add and Cancel buttons, and fills the right frame with an "Existing Accounts" list.
 * It returns the pieces in Frames without connecting anything, so the caller wires the buttons and
 * fills the list. captionedBox makes a text box and captions it through caption.
 */
#include "cashbook/ChartParts.h"

#include "ui/Colors.h"
#include "ui/FormParts.h"
#include "ui/ReadingOrder.h"
#include "ui/StyledButton.h"

#include <QListWidget>

namespace qm::chart {

namespace {
QFont chartFont() {
    return designFont(QStringLiteral("Verdana"), 8.25, true);
}
} // namespace

Frames buildFrames(QWidget* form, const QString& heading) {
    const QFont font = chartFont();
    form->setFont(font);
    parts::fillBackground(form, colors::kWhite);
    // The form size is given in twips and converted to pixels, like every placeAt position here.
    form->resize(twipsToPixels(QSize(7440, 3480)));

    Frames frames;
    frames.left = parts::colouredFrame(form, colors::kFrameLightBlue, QStringLiteral("Frame1"));
    parts::placeAt(frames.left, 120, 120, 3720, 3240);
    QLabel* title = parts::label(frames.left, heading, font);
    // The heading wraps inside its fixed width, so a long heading runs onto a second line.
    title->setWordWrap(true);
    parts::placeAt(title, 120, 120, 3480, 495);

    auto* add = new StyledButton(QStringLiteral("Add"), frames.left);
    parts::placeAt(add, 960, 2520, 1215, 495);
    auto* cancel = new StyledButton(QStringLiteral("Cancel"), frames.left);
    parts::placeAt(cancel, 2280, 2520, 1215, 495);
    frames.add = add;
    frames.cancel = cancel;

    QWidget* right = parts::colouredFrame(form, colors::kFrameLightGreen, QStringLiteral("Frame2"));
    parts::placeAt(right, 3960, 120, 3360, 3240);
    QLabel* listed = parts::label(right, QStringLiteral("Existing Accounts"), font);
    parts::placeAt(listed, 120, 120, 3120, 255);
    frames.existing = new QListWidget(right);
    frames.existing->setObjectName(QStringLiteral("List1"));
    frames.existing->setFont(font);
    ShowsOnly(frames.existing);
    parts::placeAt(frames.existing, 120, 480, 3120, 2640);
    // The buddy ties the caption to the list it names.
    listed->setBuddy(frames.existing);
    return frames;
}

void caption(QWidget* frame, QWidget* control, const QString& text, int top) {
    // Every caption row uses the same fixed column layout, and only its top changes from row to
    // row.
    parts::captionedRow(frame, control, text, chartFont(), {120, 1440, 1560, 2040}, top);
}

QLineEdit* captionedBox(QWidget* frame, const QString& text, const QString& name, int top) {
    QLineEdit* box = parts::textBox(frame, name, chartFont());
    caption(frame, box, text, top);
    return box;
}

} // namespace qm::chart
