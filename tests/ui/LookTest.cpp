/*
 * Checks the look helpers: fromBgr colour reading, twip conversion, font family substitution and
 * designFont, and StyledButton's defaults, painting and click. The painting checks grab the button
 * into an image and read single pixels. The corner at 1,1 stands for the embossed frame, while 5,5
 * or the centre stands for the face or the picture.
 */
#include "UiTestUtil.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/StyledButton.h"
#include "ui/Twips.h"

#include <QFontDatabase>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Colors, DesignValuesAreBlueGreenRedFromTheLeft) {
    struct Case {
        quint32 bgr;
        int red, green, blue;
    };
    const Case cases[] = {
        {0x00D8E9EC, 236, 233, 216}, // button face
        {0x00FFC0C0, 192, 192, 255}, // light blue frame
        {0x00C0C0FF, 255, 192, 192}, // light red frame
        {0x00008000, 0, 128, 0},     // green text
        {0x00000080, 128, 0, 0},     // maroon text
        {0x00000000, 0, 0, 0},       {0x00FFFFFF, 255, 255, 255},
    };
    // The low byte is red and the third byte blue, so 0x00FFC0C0 gives red 192, green 192 and blue
    // 255, and every result is opaque.
    for (const Case& c : cases) {
        const QColor color = fromBgr(c.bgr);
        EXPECT_EQ(color, QColor(c.red, c.green, c.blue)) << std::hex << c.bgr;
        EXPECT_EQ(color.alpha(), 255);
    }
    EXPECT_EQ(colors::kButtonFaceGrey, QColor(224, 224, 224));
    EXPECT_EQ(colors::kButtonFaceBackup, QColor(212, 208, 200));
    EXPECT_EQ(colors::kTextNavy, QColor(0, 0, 128));
}

TEST(Twips, FifteenToAPixelRoundedToNearest) {
    // Fifteen twips make a pixel, rounded to the nearest. 157 / 15 is about 10.47, giving 10, and
    // 158 / 15 is about 10.53, giving 11; -158 rounds the same way to -11.
    EXPECT_EQ(pixelsToTwips(10), 150);
    EXPECT_EQ(twipsToPixels(150), 10);
    EXPECT_EQ(twipsToPixels(157), 10);
    EXPECT_EQ(twipsToPixels(158), 11);
    EXPECT_EQ(twipsToPixels(-158), -11);
    // Each of the four values converts on its own: 120, 240, 1215 and 375 twips give 8, 16, 81 and
    // 25 pixels.
    EXPECT_EQ(twipRect(120, 240, 1215, 375), QRect(8, 16, 81, 25));
}

TEST(Fonts, DesignFamiliesMapToInstalledOnes) {
    // Tahoma keeps its name when that font is installed; otherwise the condensed DejaVu face is
    // expected.
    const QString tahoma = QFontDatabase::hasFamily(QStringLiteral("Tahoma"))
                               ? QStringLiteral("Tahoma")
                               : QStringLiteral("DejaVu Sans Condensed");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("Tahoma"), tahoma},
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Courier New"), QStringLiteral("Courier New")},
    };
    for (const auto& [design, installed] : cases)
        EXPECT_EQ(substituteFamily(design), installed) << design.toStdString();

    // The two true flags come out as bold and underline, and the fractional point size is kept
    // exactly.
    const QFont heading = designFont(QStringLiteral("Verdana"), 8.25, true, true);
    EXPECT_EQ(heading.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(heading.pointSizeF(), 8.25);
    EXPECT_TRUE(heading.bold());
    EXPECT_TRUE(heading.underline());
}

TEST(StyledButton, DefaultsAndNameFollowTheCaption) {
    StyledButton button(QStringLiteral("Save"));
    EXPECT_EQ(button.objectName(), QStringLiteral("Save"));
    EXPECT_EQ(button.font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(button.font().pointSizeF(), 8.25);
    EXPECT_TRUE(button.font().bold());
    // The default face is the button face row of the colour table above, 0x00D8E9EC read as 236,
    // 233, 216.
    EXPECT_EQ(button.faceColor(), QColor(236, 233, 216));
    EXPECT_EQ(button.captionColor(), QColor(Qt::black));
    EXPECT_EQ(button.embossDark(), QColor(192, 192, 192));
    EXPECT_EQ(button.embossLight(), QColor(Qt::white));

    QSignalSpy clicked(&button, &QPushButton::clicked);
    button.resize(100, 30);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(StyledButton, PaintsItsFaceAndGreysItsCaptionWhenDisabled) {
    StyledButton button(QStringLiteral("Close"));
    button.setFaceColor(colors::kButtonFaceGrey);
    button.resize(120, 40);

    const QImage enabled = button.grab().toImage();
    EXPECT_EQ(enabled.pixelColor(5, 5), colors::kButtonFaceGrey);
    EXPECT_EQ(enabled.pixelColor(1, 1), colors::kEmbossWhite); // raised: light above and left

    button.setEnabled(false);
    const QImage disabled = button.grab().toImage();
    EXPECT_NE(enabled, disabled);
    bool anyBlack = false;
    // The three-pixel columns at each side are left out of the search, and no pixel between them
    // may be black once the button is disabled.
    for (int y = 0; y < disabled.height(); ++y)
        for (int x = 3; x < disabled.width() - 3; ++x)
            anyBlack = anyBlack || disabled.pixelColor(x, y) == QColor(Qt::black);
    EXPECT_FALSE(anyBlack);

    button.setEnabled(true);
    // Held down, the corner takes the light grey instead of the white, as the frame's light and
    // dark sides swap.
    button.setDown(true);
    EXPECT_EQ(button.grab().toImage().pixelColor(1, 1),
              colors::kEmbossLightGrey); // pressed: swapped
}

TEST(StyledButton, PictureButtonHasNoCaption) {
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    StyledButton button(QString{});
    button.setObjectName(QStringLiteral("Fee"));
    button.setPicture(picture);
    button.resize(40, 40);
    EXPECT_TRUE(button.text().isEmpty());
    // The centre pixel shows the red picture, with no caption drawn over it.
    EXPECT_EQ(button.grab().toImage().pixelColor(20, 20), QColor(Qt::red));
}

} // namespace
} // namespace qm
