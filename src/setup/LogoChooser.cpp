/*
 * Lets the user pick a logo picture, loads a scaled copy to show, and warns when the file's own
 * pixel size exceeds the largest side a logo is shown at; the warning never rejects the file.
 */
#include "setup/LogoChooser.h"

#include "core/FileChooser.h"
#include "core/Messages.h"
#include "ui/PictureFiles.h"

namespace qm {

QString OversizedLogoWarning(const QSize& pixels) {
    // Both sides at or under the limit give an empty string, which ChooseLogo takes as no warning.
    if (pixels.width() <= kLargestLogoSide && pixels.height() <= kLargestLogoSide)
        return {};
    return QStringLiteral("This picture is %1 x %2 pixels, larger than a logo is ever shown "
                          "(%3 pixels on its longest side). It is stored as it is and makes the "
                          "database and every report that shows the logo larger; a smaller copy "
                          "of it would look the same.")
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(kLargestLogoSide);
}

std::optional<ChosenLogo> ChooseLogo(const QString& caption, const QSize& box,
                                     Qt::AspectRatioMode mode, qreal pixelRatio) {
    const QString file = FileChooser::openFile(caption, PictureFilter(), PictureFolder());
    if (file.isEmpty())
        return std::nullopt;
    ChosenLogo logo{file, ScaledPicture(file, box, mode, pixelRatio)};
    // A null picture means the file could not be loaded; a cancelled choice and this failure both
    // return nothing.
    if (logo.shown.isNull()) {
        Messages::show(QStringLiteral("Unable to load file."));
        return std::nullopt;
    }
    const QString warning = OversizedLogoWarning(PictureFileSize(file));
    if (!warning.isEmpty())
        Messages::show(warning);
    return logo;
}

} // namespace qm
