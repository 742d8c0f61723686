#pragma once

#include "reports/ReportTemplate.h"

#include <QString>
#include <algorithm>

namespace qm {

// Below this a printed text is hard to read: a text is never made smaller.
inline constexpr double kSmallestPrintedPoints = 6;
// A text made this much smaller still reads as the size of the row it stands in.
inline constexpr double kSameSizeRatio = 0.9;
// A text may stand this many millimetres below its box's bottom unnoticed.
inline constexpr double kHeightTolerance = 0.5;

// What a line leaves free of a box `width` millimetres wide, at the side it
// does not align to (half at each side when centred): a figure fitted to its
// column never runs into the next column's, however large.
inline double TextGap(double width) {
    return std::min(1.0, width / 10);
}

// How a text is printed in a box `width` millimetres wide (0: no width, it
// runs on from its left edge): the size it is printed at, whether its lines
// break at the box's edge, and the height its lines take in millimetres.
struct TextFit {
    double pointSize = 0;
    bool wrap = false;
    double height = 0;
    bool joined = false; // its line breaks are printed as spaces
};

class FontMeasures;

// Fits texts of one font; made once for a template item, used for every row.
class TextFitter {
public:
    explicit TextFitter(const FontSpec& font);
    TextFit fit(const QString& text, double width, bool wrap) const;
    // The same in a box of a fixed `height` (a card, a slip): a text of more
    // lines than the box holds is broken at the box's edge, at its own size or
    // at most as much smaller as a row's text, where its lines fit; else it is
    // printed on one line, smaller as needed down to kSmallestPrintedPoints.
    TextFit fitFixed(const QString& text, double width, double height, bool wrap) const;

private:
    // `rowSize`: the text stands in a row of others (a list's row, a total),
    // whose size it keeps unless its own words cannot break.
    TextFit fitIn(const QString& text, double width, bool wrap, bool rowSize) const;

    FontSpec m_font;
    const FontMeasures* m_measures;
};

// A line too wide for its box (less its TextGap) is printed a little smaller
// (to kSameSizeRatio of its size) or else breaks at the box's edge at its own
// size, taking the height of the lines it makes; a line that cannot break (a
// figure, a word longer than the box) is printed smaller, never below
// kSmallestPrintedPoints.  Line breaks in the text always break the line.
TextFit FitText(const QString& text, const FontSpec& font, double width, bool wrap);

// The QFont a report's font spec stands for, at `points`.
QFont ReportFont(const FontSpec& font, double points);

} // namespace qm
