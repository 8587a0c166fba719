// The mask dialog's region editing: press, drag and release in preview
// pixels (x 1.92), corner order, zero-size clicks, removal.
#include "player/MaskRegions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using player::MaskRect;
using player::MaskRegions;

// For L and A the coordinates stay zero and are ignored; any op other than p, d, r or L falls to
// RemoveAll.
struct Step {
    char op; // p press, d drag, r release, L remove last, A remove all
    int x = 0;
    int y = 0;
};

std::vector<MaskRect> Play(const std::vector<Step>& steps, MaskRegions& m) {
    for (const Step& s : steps) {
        switch (s.op) {
        case 'p':
            m.Press(s.x, s.y);
            break;
        case 'd':
            m.Drag(s.x, s.y);
            break;
        case 'r':
            m.Release(s.x, s.y);
            break;
        case 'L':
            m.RemoveLast();
            break;
        default:
            m.RemoveAll();
            break;
        }
    }
    return m.Regions();
}

TEST(MaskRegions, EditingRules) {
    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::vector<MaskRect> regions;
    };
    // Coordinates scale by 1.92 and truncate: (999, 499) gives 1918.08 and 958.08, kept as 1918
    // and 958, and 5 gives 9.6, kept as 9. The release point, not the last drag, sets the far
    // corner.
    const std::vector<Case> cases = {
        {"drag down-right",
         {{'p', 100, 200}, {'d', 150, 250}, {'r', 200, 300}},
         {{192, 384, 384, 576}}},
        {"drag up-left gives the same region",
         {{'p', 200, 300}, {'d', 150, 250}, {'r', 100, 200}},
         {{192, 384, 384, 576}}},
        {"click without moving adds nothing", {{'p', 50, 50}, {'r', 50, 50}}, {}},
        {"zero height adds nothing", {{'p', 10, 50}, {'r', 400, 50}}, {}},
        {"release without press adds nothing", {{'d', 10, 10}, {'r', 300, 300}}, {}},
        {"edge of a 1000 x 500 preview", {{'p', 0, 0}, {'r', 999, 499}}, {{0, 0, 1918, 958}}},
        {"remove last of two",
         {{'p', 0, 0}, {'r', 10, 10}, {'p', 20, 20}, {'r', 30, 30}, {'L'}},
         {{0, 0, 19, 19}}},
        {"remove last on an empty list", {{'L'}}, {}},
        {"remove all", {{'p', 0, 0}, {'r', 10, 10}, {'p', 20, 20}, {'r', 30, 30}, {'A'}}, {}},
        {"no limit on the count",
         {{'p', 0, 0}, {'r', 5, 5}, {'p', 0, 0}, {'r', 5, 5}, {'p', 0, 0}, {'r', 5, 5}},
         {{0, 0, 9, 9}, {0, 0, 9, 9}, {0, 0, 9, 9}}},
    };
    for (const Case& c : cases) {
        // A fresh object per case keeps regions from one script out of the next.
        MaskRegions m(1000, 1920);
        EXPECT_EQ(Play(c.steps, m), c.regions) << c.name;
        // Whether a script ends in a release, a removal or no press at all, no drag is left
        // pending.
        EXPECT_FALSE(m.Dragged().has_value()) << c.name;
    }
}

TEST(MaskRegions, DraggedRegionIsShownOrderedUntilRelease) {
    MaskRegions m(1000, 1920);
    m.Press(300, 300);
    m.Drag(100, 200);
    ASSERT_TRUE(m.Dragged().has_value());
    // While dragging, the rectangle is already ordered and scaled: press (300, 300) and drag (100,
    // 200) give left 192, top 384, right and bottom 576.
    EXPECT_EQ(*m.Dragged(), (MaskRect{192, 384, 576, 576}));
    m.RemoveAll(); // also ends the drag
    EXPECT_FALSE(m.Dragged().has_value());
    // With the drag ended by RemoveAll, this release counts as one without a press.
    m.Release(10, 10);
    EXPECT_TRUE(m.Regions().empty());
}

} // namespace
