#pragma once

#include "reports/ReportTemplate.h"

#include <QString>

namespace qm {

// Below this a printed text is hard to read: a text is never made smaller.
inline constexpr double kSmallestPrintedPoints = 6;
// A text may stand this many millimetres below its box's bottom unnoticed.
inline constexpr double kHeightTolerance = 0.5;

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
    FontSpec m_font;
    const FontMeasures* m_measures;
};

// A line too wide for its box is printed smaller, down to three quarters of
// its size but never below kSmallestPrintedPoints; a line that does not fit
// even so breaks at the box's edge at its own size, and takes the height of
// the lines it makes.  Line breaks in the text always break the line.
TextFit FitText(const QString& text, const FontSpec& font, double width, bool wrap);

// The QFont a report's font spec stands for, at `points`.
QFont ReportFont(const FontSpec& font, double points);

} // namespace qm
