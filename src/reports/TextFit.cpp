#include "reports/TextFit.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace qm {

namespace {

// Texts are measured as on paper: at ten dots a millimetre, where the
// rounding of a screen's pixels does not widen them.
constexpr double kDotsPerMm = 10;
constexpr double kMmPerPoint = 25.4 / 72;

QPaintDevice* measuringDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(kDotsPerMm * 1000));
        image.setDotsPerMeterY(int(kDotsPerMm * 1000));
        return image;
    }();
    return &device;
}

// One font's measures, in millimetres, with the advances of the plain
// characters kept so that most texts are summed rather than laid out.
class Measures {
public:
    Measures(const FontSpec& spec, double points) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            // No fonts without a GUI (the benchmarks' plain runs): a wide average.
            m_lineHeight = points * kMmPerPoint * 1.15;
            m_advances.fill(points * kMmPerPoint * 0.6);
            return;
        }
        m_metrics = std::make_unique<QFontMetricsF>(ReportFont(spec, points), measuringDevice());
        m_lineHeight = m_metrics->height() / kDotsPerMm;
        for (int c = 0; c < int(m_advances.size()); ++c)
            m_advances[size_t(c)] = m_metrics->horizontalAdvance(QChar(char16_t(c))) / kDotsPerMm;
    }

    double lineHeight() const { return m_lineHeight; }

    // The width of one line without line breaks.
    double width(QStringView line) const {
        double sum = 0;
        bool plain = true;
        for (QChar c : line) {
            if (c.unicode() >= m_advances.size()) {
                plain = false;
                break;
            }
            sum += m_advances[c.unicode()];
        }
        if (plain || !m_metrics)
            return plain ? sum : double(line.size()) * m_advances['n'];
        return m_metrics->horizontalAdvance(line.toString()) / kDotsPerMm;
    }

    // The widest of the text's lines, its plain lines summed in one pass.
    double widestLine(QStringView text) const {
        const char16_t* const chars = text.utf16();
        const qsizetype size = text.size();
        double widest = 0;
        qsizetype begin = 0;
        while (true) {
            double sum = 0;
            qsizetype end = begin;
            for (; end < size && chars[end] != u'\n'; ++end) {
                if (chars[end] >= m_advances.size())
                    break;
                sum += m_advances[chars[end]];
            }
            if (end < size && chars[end] != u'\n') {
                while (end < size && chars[end] != u'\n')
                    ++end;
                sum = width(text.sliced(begin, end - begin));
            }
            widest = std::max(widest, sum);
            if (end >= size)
                return widest;
            begin = end + 1;
        }
    }

    // The height of the text's lines broken at `width` millimetres.
    double wrappedHeight(const QString& text, double width) const {
        if (!m_metrics) {
            double lines = 0;
            for (QStringView line : QStringView(text).split(u'\n'))
                lines += std::max(1.0, std::ceil(this->width(line) / width));
            return lines * m_lineHeight;
        }
        const QRectF box(0, 0, width * kDotsPerMm, 1e7);
        return m_metrics->boundingRect(box, Qt::TextWordWrap, text).height() / kDotsPerMm;
    }

    double linesHeight(qsizetype lines) const { return double(lines) * m_lineHeight; }

private:
    std::unique_ptr<QFontMetricsF> m_metrics;
    double m_lineHeight = 0;
    std::array<double, 128> m_advances{};
};

} // namespace

class FontMeasures : public Measures {
public:
    using Measures::Measures;
};

namespace {

const FontMeasures& measuresOf(const FontSpec& spec, double points) {
    static QHash<QString, std::shared_ptr<FontMeasures>> kept;
    const QString key = QStringLiteral("%1|%2|%3%4")
                            .arg(spec.family)
                            .arg(points, 0, 'g', 10)
                            .arg(int(spec.bold))
                            .arg(int(spec.italic));
    auto found = kept.constFind(key);
    if (found == kept.constEnd())
        found = kept.insert(key, std::make_shared<FontMeasures>(spec, points));
    return **found;
}

} // namespace

QFont ReportFont(const FontSpec& spec, double points) {
    QFont font(spec.family);
    font.setPointSizeF(points);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    return font;
}

TextFitter::TextFitter(const FontSpec& font)
    : m_font(font), m_measures(&measuresOf(font, font.size)) {}

TextFit FitText(const QString& text, const FontSpec& font, double width, bool wrap) {
    return TextFitter(font).fit(text, width, wrap);
}

TextFit TextFitter::fit(const QString& text, double width, bool wrap) const {
    return fitIn(text, width, wrap, true);
}

namespace {

// Whether the text can break into lines at its blanks with each word within
// `width`: a name or a description can, a figure cannot.
bool breaksIntoWords(const FontMeasures& measures, QStringView text, double width) {
    bool blank = false;
    for (QStringView line : text.split(u'\n')) {
        for (QStringView word : line.split(u' ', Qt::SkipEmptyParts)) {
            if (measures.width(word) > width)
                return false;
        }
        blank = blank || line.trimmed().contains(u' ');
    }
    return blank;
}

} // namespace

TextFit TextFitter::fitIn(const QString& text, double width, bool wrap, bool rowSize) const {
    const FontSpec& font = m_font;
    TextFit fit{font.size, wrap, 0};
    const FontMeasures& design = *m_measures;
    const qsizetype lines = text.count(QLatin1Char('\n')) + 1;
    if (width <= 0) {
        fit.wrap = false;
        fit.height = design.linesHeight(lines);
        return fit;
    }
    if (!wrap) {
        const double widest = design.widestLine(text);
        const double room = width - TextGap(width);
        if (widest <= room) {
            fit.height = design.linesHeight(lines);
            return fit;
        }
        // A little under the exact ratio: glyph widths do not scale exactly with the size.
        const double smaller = font.size * room / widest * 0.97;
        // A row's words keep the row's size, or one that reads as the same:
        // words that would have to be smaller break at the box's edge instead,
        // and only a text that cannot (a figure, a word longer than the box)
        // is printed smaller, as far as it stays legible.
        const double smallest =
            rowSize
                ? (smaller >= font.size * kSameSizeRatio || !breaksIntoWords(design, text, width)
                       ? std::min(font.size, kSmallestPrintedPoints)
                       : font.size * kSameSizeRatio)
                : std::min(font.size, std::max(kSmallestPrintedPoints, font.size * 0.75));
        if (smaller >= smallest) {
            fit.pointSize = smaller;
            fit.height = design.linesHeight(lines) * smaller / font.size;
            return fit;
        }
        fit.wrap = true;
    }
    fit.height = design.wrappedHeight(text, width);
    return fit;
}

TextFit TextFitter::fitFixed(const QString& text, double width, double height, bool wrap) const {
    // A box of a card or slip stands alone: its line is printed smaller
    // before it is broken.
    const TextFit free = fitIn(text, width, wrap, false);
    if (free.height <= height + kHeightTolerance || width <= 0 || height <= 0)
        return free;
    const FontSpec& font = m_font;
    const FontMeasures& design = *m_measures;
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    TextFit fit{font.size, true, 0, oneLine != text};
    // Broken at the box's edge, in its own size, when the lines fit the box.
    fit.height = design.wrappedHeight(oneLine, width);
    if (fit.height <= height + kHeightTolerance)
        return fit;
    // Else broken at the smallest size a row is printed at, its own lines
    // kept where they fit.
    const double smallest = std::min(font.size, std::max(kSmallestPrintedPoints, font.size * 0.75));
    if (smallest < font.size) {
        const FontMeasures& small = measuresOf(font, smallest);
        for (const QString& candidate : {text, oneLine}) {
            const double needed = small.wrappedHeight(candidate, width);
            if (needed <= height + kHeightTolerance)
                return TextFit{smallest, true, needed, candidate != text};
        }
    }
    // Else on one line, as small as it must be but legible.
    fit.wrap = false;
    const double widest = design.width(oneLine);
    const double room = width - TextGap(width);
    if (widest > room)
        fit.pointSize =
            std::max(std::min(font.size, kSmallestPrintedPoints), font.size * room / widest * 0.97);
    fit.height = design.linesHeight(1) * fit.pointSize / font.size;
    return fit;
}

} // namespace qm
