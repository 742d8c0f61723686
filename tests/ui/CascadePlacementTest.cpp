/*
 * Checks CascadePlacement::next against a table of cases. Each case builds a fresh placement with
 * a step of 20 and opens its windows one after another in a 400 by 300 area, or in an empty one.
 * Every returned top-left is compared with the expected point.
 */
#include "ui/CascadePlacement.h"

#include <QList>
#include <gtest/gtest.h>

namespace qm {
namespace {

struct Placed {
    QSize window;
    QPoint expected;
};

struct CascadeCase {
    const char* name;
    QSize area;
    QList<Placed> windows; // opened one after the other
};

TEST(CascadePlacementTest, StepsFromTheTopLeftAndWrapsInsideTheArea) {
    const QSize area(400, 300);
    // Worked case: windows 250 high sit at y 0, 20 and 40, the last ending at 290. At the next
    // step, 60 + 250 = 310 would pass 300, so the fourth goes back to 0.
    const CascadeCase cases[] = {
        {"first at the corner, the next ones stepped",
         area,
         {{{100, 100}, {0, 0}}, {{100, 100}, {20, 20}}, {{100, 100}, {40, 40}}}},
        {"wraps when the next would reach past the bottom",
         area,
         {{{100, 250}, {0, 0}},
          {{100, 250}, {20, 20}},
          {{100, 250}, {40, 40}}, // ends at 290 of 300
          {{100, 250}, {0, 0}},
          {{100, 250}, {20, 20}}}},
        {"wraps when the next would reach past the right edge",
         area,
         {{{350, 50}, {0, 0}}, {{350, 50}, {20, 20}}, {{350, 50}, {40, 40}}, {{350, 50}, {0, 0}}}},
        {"a window the area's size stays at the corner",
         area,
         {{{400, 300}, {0, 0}}, {{400, 300}, {0, 0}}}},
        {"a window larger than the area at the corner, then the steps go on from there",
         area,
         {{{100, 100}, {0, 0}},
          {{500, 100}, {0, 0}},
          {{100, 400}, {0, 0}},
          {{100, 100}, {20, 20}}}},
        {"a larger window after stepped ones wraps; a small one steps after it",
         area,
         {{{50, 50}, {0, 0}}, {{50, 50}, {20, 20}}, {{390, 290}, {0, 0}}, {{50, 50}, {20, 20}}}},
        {"an area not laid out yet puts every window at the corner",
         QSize(0, 0),
         {{{100, 100}, {0, 0}}, {{100, 100}, {0, 0}}}},
    };
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new placement for each case, so steps from one case never carry into the next.
        CascadePlacement placement(20);
        for (int i = 0; i < c.windows.size(); ++i) {
            // The window's index is traced too, so a failure names both the case and the window.
            SCOPED_TRACE(i);
            const Placed& placed = c.windows[i];
            EXPECT_EQ(placement.next(placed.window, c.area), placed.expected);
        }
    }
}

} // namespace
} // namespace qm
