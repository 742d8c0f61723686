/*
 * Builds the fixed About window: icon, title, version line, a contact panel, an etched rule, a
 * notice and an OK button that closes the window. Every widget is placed in design units through
 * placeAt or twipsToPixels, and the window holds no state beyond its child widgets.
 */
#include "app/AboutWindow.h"

#include "app/ProgramVersion.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/FormParts.h"
#include "ui/StyledButton.h"

#include <QApplication>
#include <QStyle>

namespace qm {

namespace {

// Colours given through detail::bgr for the title and version text.
constexpr QColor kTitleColour = detail::bgr(0x00800000);
constexpr QColor kVersionColour = detail::bgr(0x000000C0);

// Three centred lines in the given font.
QLabel* centredLines(QWidget* parent, const QString& text, const QFont& font) {
    QLabel* lines = parts::label(parent, text, font);
    lines->setAlignment(Qt::AlignCenter);
    return lines;
}

} // namespace

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Quillmere"));
    resize(twipsToPixels(QSize(5730, 3135)));
    parts::fillBackground(this, colors::kWhite);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("picIcon"));
    // Falls back to the style's standard computer icon when the application has no window icon.
    const QIcon appIcon = QApplication::windowIcon().isNull()
                              ? style()->standardIcon(QStyle::SP_ComputerIcon)
                              : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(twipsToPixels(QSize(720, 720))));
    parts::placeAt(icon, 120, 120, 720, 720);

    QLabel* title = parts::label(this, QStringLiteral("Quillmere"),
                                 designFont(QStringLiteral("Arial"), 14.25, true), kTitleColour);
    title->setObjectName(QStringLiteral("lblTitle"));
    parts::placeAt(title, 1050, 120, 3000, 420);

    QLabel* version = parts::label(this, VersionText(),
                                   designFont(QStringLiteral("Arial"), 8.25, true), kVersionColour);
    version->setObjectName(QStringLiteral("lblVersion"));
    // The version text is right-aligned inside its box, so its right edge lines up with the panel
    // edge (2880 + 2655 = 5535 = 120 + 5415).
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    parts::placeAt(version, 2880, 600, 2655, 255);

    const QFont lineFont = designFont(QStringLiteral("Verdana"), 8.25, true);
    QFrame* contact =
        parts::colouredFrame(this, colors::kFrameLightBlue, QStringLiteral("fraContact"));
    parts::placeAt(contact, 120, 960, 5415, 855);
    // The text fills the whole contact frame, so the centring applies to the panel.
    parts::placeAt(centredLines(contact,
                                QStringLiteral("Quillmere school office system\n"
                                               "For help, ask the person who looks after\n"
                                               "this computer at your school."),
                                lineFont),
                   0, 0, 5415, 855);

    // The etched rule: two grey lines and a white one.
    const QColor grey(128, 128, 128);
    // The rule lines sit 15 units apart from top 1920, in two greys and then white.
    const struct {
        int top;
        QColor colour;
    } rules[] = {{1920, grey}, {1935, grey.lighter(150)}, {1950, colors::kWhite}};
    for (const auto& rule : rules) {
        auto* line = new QFrame(this);
        parts::fillBackground(line, rule.colour);
        // The height is a fixed 1 pixel, so each line stays thin at any scale; only the position
        // and width are converted.
        line->setGeometry(twipsToPixels(120), twipsToPixels(rule.top), twipsToPixels(5415), 1);
    }

    parts::placeAt(centredLines(this,
                                QStringLiteral("Quillmere\n"
                                               "Made for the office of one school.\n"
                                               "All rights reserved."),
                                designFont(QStringLiteral("Verdana"), 8.25)),
                   120, 2040, 3975, 855);

    auto* ok = new StyledButton(QStringLiteral("OK"), this);
    ok->setCaptionFont(designFont(QStringLiteral("Arial"), 8.25, true));
    parts::placeAt(ok, 4320, 2520, 1215, 375);
    // OK only closes the window; nothing else is kept or returned.
    connect(ok, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

} // namespace qm
