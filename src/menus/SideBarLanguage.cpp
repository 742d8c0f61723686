/*
 * Turns a side-bar caption into a SideBarRequest and holds the arithmetic that fits a picture or a
 * title font to the bar. The caption is cut after its first colon, given a closing bar, and read
 * as bar-ended parts. The first part picks a numeric handle, TEXT or a control name, and later
 * parts are looked up by keyword after any bar. Numbers are read leniently, rounded and clamped,
 * so no input fails; absent parts keep the request's defaults.
 */
#include "menus/SideBarLanguage.h"

#include "core/LenientNumber.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qm {

namespace {

qint64 wholeNumber(const QString& text, qint64 low, qint64 high) {
    // Rounding follows the current mode, by default halves to even, so 2.5 gives 2; NaN or
    // infinity gives 0, and 1e12 is clamped to the upper bound.
    const double value = std::nearbyint(ReadLenientNumber(text));
    if (!std::isfinite(value))
        return 0;
    return qint64(std::clamp(value, double(low), double(high)));
}

qint64 number32(const QString& text) {
    return wholeNumber(text, std::numeric_limits<qint32>::min(),
                       std::numeric_limits<qint32>::max());
}

// The parts of a caption after "{SIDEBAR:", each ending at a bar.
class Parts {
public:
    explicit Parts(QString text) : m_text(std::move(text)) {}

    // The value after the first "|keyword", up to the next bar; none when absent.
    std::optional<QString> value(QLatin1String keyword) const {
        // The first part has no bar before it, so it is never taken for a keyword; when a keyword
        // repeats, its first match wins.
        const qsizetype at = m_text.indexOf(QLatin1Char('|') + keyword, 0, Qt::CaseInsensitive);
        if (at < 0)
            return std::nullopt;
        const qsizetype from = at + 1 + keyword.size();
        // In "TEXT|WIDTH:40|", WIDTH: is found at 4, so the value starts at 11 and ends at the bar
        // at 13, giving "40"; the closing bar ParseSideBar adds means an end is always found.
        return m_text.mid(from, m_text.indexOf(QLatin1Char('|'), from) - from);
    }
    bool has(QLatin1String keyword) const { return value(keyword).has_value(); }

private:
    QString m_text;
};

bool isNumber(const QString& field) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?\\s*$"));
    return number.match(field).hasMatch();
}

} // namespace

SideBarRequest ParseSideBar(const QString& caption) {
    QString text = caption;
    if (text.endsWith(QLatin1Char('}')))
        text.chop(1);
    text += QLatin1Char('|');
    // For "{SIDEBAR:TEXT|CAPTION:Hi}" this leaves "TEXT|CAPTION:Hi|", whose first part is TEXT.
    text = text.mid(text.indexOf(QLatin1Char(':')) + 1);
    const QString first = text.left(text.indexOf(QLatin1Char('|')));
    const Parts parts(text);

    SideBarRequest request;
    if (const auto width = parts.value(QLatin1String("WIDTH:")))
        request.width = int(number32(*width));
    if (const auto back = parts.value(QLatin1String("BCOLOR:"))) {
        const QString mark = back->left(4).toUpper();
        if (mark == u"NONE") {
            request.back = SideBarRequest::Back::Menu;
        } else if (mark == u"BACK") {
            request.back = SideBarRequest::Back::PictureCorner;
        } else {
            const qint64 value = number32(*back);
            // -1 and -2 name the menu colour and the picture's corner. Any other value, negative
            // ones included, is kept as its 32-bit pattern, of which BuildSideBar uses the low 24
            // bits.
            request.back = value == -1   ? SideBarRequest::Back::Menu
                           : value == -2 ? SideBarRequest::Back::PictureCorner
                                         : SideBarRequest::Back::Value;
            request.backColor = quint32(value);
        }
    }

    // A numeric first part returns before the title settings are read, keeping only width and
    // background.
    if (isNumber(first)) {
        request.kind = SideBarRequest::Kind::Handle;
        request.handle = number32(first);
        return request;
    }
    if (first != u"TEXT") {
        request.kind = SideBarRequest::Kind::Control;
        request.control = first;
        const qsizetype open = first.lastIndexOf(QLatin1Char('('));
        // For "picLogo(2)" the name becomes picLogo and the index 2; without a closing bracket the
        // whole part is the name.
        if (first.endsWith(QLatin1Char(')')) && open >= 0) {
            request.index = int(wholeNumber(first.mid(open + 1), -32768, 32767));
            request.control = first.left(open);
        }
        return request;
    }

    request.kind = SideBarRequest::Kind::Text;
    request.title = parts.value(QLatin1String("CAPTION:")).value_or(QString());
    if (const auto face = parts.value(QLatin1String("FONT:")))
        request.face = face->toUpper();
    request.bold = parts.has(QLatin1String("BOLD"));
    request.italic = parts.has(QLatin1String("ITALIC"));
    request.underline = parts.has(QLatin1String("UNDERLINE"));
    if (const auto size = parts.value(QLatin1String("FSIZE:"))) {
        const int points = int(wholeNumber(*size, -32768, 32767));
        // 3 becomes 12, and 30 becomes 24.
        request.pointSize = points < 4 ? 12 : std::min(points, 24);
    }
    request.gradient = parts.has(QLatin1String("GRADIENT"));
    if (const auto fore = parts.value(QLatin1String("FCOLOR:")))
        request.foreColor = quint32(std::max<qint64>(number32(*fore), 0));
    return request;
}

FittedPicture FitSideBarPicture(int pictureWidth, int pictureHeight, int barWidth, int height) {
    FittedPicture fitted{pictureWidth, pictureHeight, 0, 0};
    if (pictureWidth > barWidth || pictureHeight > height) {
        // A 64 by 128 picture in a bar 32 wide and 100 high scales by 0.5 to 32 by 64, placed at x
        // 0 and y 18.
        const float scale =
            float(std::min(double(barWidth) / pictureWidth, double(height) / pictureHeight));
        fitted.width = int(std::nearbyint(double(pictureWidth) * scale));
        fitted.height = int(std::nearbyint(double(pictureHeight) * scale));
    }
    fitted.x = (barWidth - fitted.width) / 2;
    fitted.y = (height - fitted.height) / 2;
    return fitted;
}

int SideBarFontPixels(int points) {
    // lfHeight is -20 points / twips a pixel, in single precision, halves to even.
    return int(std::nearbyint(float(20 * points) / 15.0f));
}

} // namespace qm
