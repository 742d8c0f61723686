#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace qm {

// A logo picture chosen by the user, with the picture as its box shows it.
struct ChosenLogo {
    QString file;
    QImage shown;
};

// The longest side, in pixels, at which a logo can ever be seen: the largest
// logo box of the report templates (24 mm) printed at 1200 dots per inch.
inline constexpr int kLargestLogoSide = 1134;

// The plain warning for a picture of `pixels` that is larger than a logo is
// ever shown; empty for one that is not.
QString OversizedLogoWarning(const QSize& pixels);

// Asks for the school's logo (starting in the user's pictures folder, listing
// every picture format the program reads) and decodes it once for a `box` of
// that size (see ScaledPicture).  Nothing when the chooser is cancelled, or
// for a file that holds no picture, after "Unable to load file.".  A picture
// larger than a logo is ever shown is warned about first, then taken.
std::optional<ChosenLogo> ChooseLogo(const QString& caption, const QSize& box,
                                     Qt::AspectRatioMode mode, qreal pixelRatio);

} // namespace qm
