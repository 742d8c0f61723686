#include "ui/ReadingOrder.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ReadingOrder, ColumnsWithAGapAreReadWholeUnlessTheyMakeATable) {
    struct Case {
        const char* what;
        std::vector<QRect> places;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"one row", {{100, 0, 50, 20}, {0, 0, 50, 20}}, {1, 0}},
        {"one column", {{0, 60, 50, 20}, {0, 0, 50, 20}, {0, 30, 50, 20}}, {1, 2, 0}},
        // A right column with rows missing: the left column first.
        {"two columns",
         {{0, 0, 50, 20}, {100, 30, 50, 20}, {0, 30, 50, 20}, {0, 60, 50, 20}},
         {0, 2, 3, 1}},
        // A place in every column of every row: row by row.
        {"table",
         {{100, 30, 50, 20}, {0, 30, 50, 20}, {100, 0, 50, 20}, {0, 0, 50, 20}},
         {3, 2, 1, 0}},
        // A table whose last row ends early: still row by row.
        {"short last row",
         {{0, 30, 50, 20}, {100, 0, 50, 20}, {0, 60, 50, 20}, {0, 0, 50, 20}, {100, 30, 50, 20}},
         {3, 1, 0, 4, 2}},
        // A gap at the start of the last row is no table.
        {"gap in the last row",
         {{0, 0, 50, 20}, {100, 0, 50, 20}, {0, 30, 50, 20}, {100, 30, 50, 20}, {100, 60, 50, 20}},
         {0, 2, 1, 3, 4}},
        // A box across both columns: no column gap, so rows, each left to right.
        {"a box across",
         {{0, 0, 50, 20}, {100, 0, 50, 20}, {0, 30, 150, 20}, {100, 60, 50, 20}, {0, 60, 50, 20}},
         {0, 1, 2, 4, 3}},
        // A tall place beside two rows: its column after theirs.
        {"tall beside rows", {{100, 0, 50, 80}, {0, 0, 50, 20}, {0, 40, 50, 20}}, {1, 2, 0}},
        // Touching by two pixels still stands apart.
        {"touching", {{0, 18, 50, 20}, {0, 0, 50, 20}}, {1, 0}},
        // Overlapping both ways: by top, then left.
        {"tangled", {{20, 10, 50, 20}, {0, 10, 50, 20}, {10, 0, 50, 20}}, {2, 1, 0}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadingOrder(c.places), c.order);
    }
}

} // namespace
} // namespace qm
