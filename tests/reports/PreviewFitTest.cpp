/*
 * Checks FitPreview against a table of preview areas, page sizes, window chrome and asked zooms.
 * The asked zoom stays while the zoomed page plus the chrome fits the area's width. Otherwise the
 * widest whole zoom that fits is taken, never below the least zoom. The window is the zoomed page
 * plus chrome, no larger than the area.
 */
#include "reports/PreviewFit.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(PreviewFit, KeepsTheZoomAskedWhileThePageWidthFitsElseFitsIt) {
    struct Case {
        const char* what;
        QSize area;
        QSizeF page;
        QSize chrome;
        int asked;
        int zoom;
        QSize window;
    };
    const QSizeF page(800, 1000);
    const QSize chrome(40, 100);
    // A window side is page × zoom / 100 plus chrome, e.g. 800 × 0.89 + 40 = 752 wide and 1000 ×
    // 0.89 + 100 = 990 high, then capped by the area (900 in the first case); 793.7 rounds up to
    // 794, plus 30 gives 824.
    const Case cases[] = {
        {"room to spare: the page's size, no taller than the area", QSize(1200, 900), page, chrome,
         89, 89, QSize(752, 900)},
        {"too narrow: the widest whole zoom that fits", QSize(600, 900), page, chrome, 89, 70,
         QSize(600, 800)},
        {"exactly wide enough", QSize(752, 2000), page, chrome, 89, 89, QSize(752, 990)},
        {"one pixel short", QSize(751, 2000), page, chrome, 89, 88, QSize(744, 980)},
        {"a large zoom asked for in a large area", QSize(2000, 2000), page, chrome, 200, 200,
         QSize(1640, 2000)},
        {"no zoom below the least, the window still inside", QSize(100, 50), page, chrome, 100, 10,
         QSize(100, 50)},
        {"a page of fractional pixels is never cut", QSize(900, 700), QSizeF(793.7, 1122.5),
         QSize(30, 80), 100, 100, QSize(824, 700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The final 10 is the least zoom. Too narrow: 800·z/100 + 40 ≤ 600 gives z = 70 and a 600
        // by 800 window; at 751 wide, z = 88 gives 744 by 980.
        const PreviewFit fit = FitPreview(c.area, c.page, c.chrome, c.asked, 10);
        EXPECT_EQ(fit.zoom, c.zoom);
        EXPECT_EQ(fit.window, c.window);
    }
}

} // namespace
} // namespace qm
