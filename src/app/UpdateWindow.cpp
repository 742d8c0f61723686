/*
 * Builds a fixed window with a reload picture on the left, an instruction line, and two buttons
 * with bold captions. Every size and position is given in design twips and converted for the
 * screen. No signal of either button is connected.
 */
#include "app/UpdateWindow.h"

#include "ui/Colors.h"
#include "ui/FormParts.h"
#include "ui/StyledButton.h"

#include <QStyle>

namespace qm {

UpdateWindow::UpdateWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Update"));
    setWindowTitle(QStringLiteral("Check for Online Updates"));
    // The design size in twips is turned into pixels, so the window and the twip positions below
    // scale together.
    resize(twipsToPixels(QSize(10065, 4155)));
    parts::fillBackground(this, colors::kWhite);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picUpdate"));
    // The standard reload icon is taken at 64 by 64, and setScaledContents stretches it to fill
    // the 4080-twip square placed below.
    picture->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(64, 64));
    picture->setScaledContents(true);
    parts::placeAt(picture, 0, 0, 4080, 4080);

    // One bold font is shared by the instruction line and both button captions.
    const QFont arialBold = designFont(QStringLiteral("Arial"), 8.25, true);
    QLabel* line = parts::label(
        this, QStringLiteral("Connect to Internet and then click 'Check For Updates' button."),
        arialBold, detail::bgr(0x000000C0));
    line->setWordWrap(true);
    parts::placeAt(line, 4320, 960, 5535, 495);

    // Neither button is connected: there is nothing to check against.
    auto* check = new StyledButton(QStringLiteral("Check For Updates"), this);
    check->setCaptionFont(arialBold);
    parts::placeAt(check, 4320, 2760, 2415, 495);
    auto* cancel = new StyledButton(QStringLiteral("Cancel"), this);
    cancel->setCaptionFont(arialBold);
    parts::placeAt(cancel, 6960, 2760, 1575, 495);
}

} // namespace qm
