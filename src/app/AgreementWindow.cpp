/*
 * Builds a fixed-size white window that shows the agreement text read from the database, with a
 * green warning line beneath it and an "I Agree" button that closes the window through
 * closeWindow. Every part is placed at a design position given in twips.
 */
#include "app/AgreementWindow.h"

#include "db/Database.h"
#include "setup/SchoolSettings.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/FormParts.h"

#include <QPushButton>

namespace qm {

AgreementWindow::AgreementWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmAgree"));
    setWindowTitle(QStringLiteral("LICENSE AGREEMENT"));
    resize(twipsToPixels(QSize(9930, 8265)));
    parts::fillBackground(this, colors::kWhite);

    // Shows the text only: no editing, selection or scrolling; what does not fit stays unseen.
    QLabel* text = parts::label(this, StoredAgreementText(DbConnection()), font());
    text->setObjectName(QStringLiteral("lblAgreement"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    parts::placeAt(text, 240, 120, 9495, 7335);

    QLabel* warning = parts::label(
        this,
        QStringLiteral(
            "If You Do Not Agree to this LICENSE AGREEMENT, then Uninstall Quillmere Immediately."),
        designFont(QStringLiteral("Verdana"), 8.25, true), colors::kTextGreen);
    warning->setWordWrap(true);
    parts::placeAt(warning, 240, 7560, 6600, 495);

    auto* agree = new QPushButton(QStringLiteral("I Agree"), this);
    agree->setObjectName(QStringLiteral("I Agree"));
    // Only the Button role is changed, so the face turns white while the caption keeps the colour
    // of the button's own palette.
    QPalette face = agree->palette();
    face.setColor(QPalette::Button, colors::kWhite);
    agree->setPalette(face);
    // The button shares the warning's row (top 7560, height 495) and starts to its right: the
    // warning ends at 240 + 6600 = 6840 twips, leaving 240 twips before 7080.
    parts::placeAt(agree, 7080, 7560, 2655, 495);
    connect(agree, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

} // namespace qm
