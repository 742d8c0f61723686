/*
 * Maps a window design's font families, compared without regard to case, to installed substitutes,
 * and builds fonts in them with the design's size, bold and underline.
 */
#include "ui/Fonts.h"

#include <QFontDatabase>

namespace qm {

QString substituteFamily(const QString& designFamily) {
    const QString key = designFamily.toLower();
    if (key == u"verdana")
        return QStringLiteral("DejaVu Sans");
    if (key == u"tahoma") {
        // fonts-wine ships a metric-compatible Tahoma; it is optional.
        static const bool installed = QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
        return installed ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans Condensed");
    }
    if (key == u"arial" || key == u"ms sans serif")
        return QStringLiteral("Liberation Sans");
    if (key == u"buckingham")
        return QStringLiteral("DejaVu Serif");
    // Any family not listed passes through unchanged.
    return designFamily;
}

QFont designFont(const QString& family, double pointSize, bool bold, bool underline) {
    QFont font(substituteFamily(family));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

} // namespace qm
