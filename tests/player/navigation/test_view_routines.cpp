// The main window's view routines over a camera's context: pixel drags to
// turns, refused drags, repaints of a still frame and zoom steps.
#include "player/DisplayMode.h"
#include "player/ViewNavigator.h"
#include "player/ViewRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace player;

// A context whose view operations run on a navigator, recording the calls.
class FakeContext : public ViewContext {
public:
    // Setting the mode on the real navigator sends each recorded drag through that mode's own
    // path, so tests see both the call DragView made and its effect.
    explicit FakeContext(int mode) { nav.SetMode(mode); }
    bool Usable() const override { return usable; }
    // The call is recorded before it is forwarded, so tests can check the exact h, v and zoom
    // DragView computed even when the navigator refuses the drag and returns 0.
    int Drag(float h, float v, float zoom) override {
        drags.push_back({h, v, zoom});
        return nav.Drag(h, v, zoom);
    }
    void EndDrag() override {
        ++endDrags;
        nav.EndDrag();
    }
    // Defaults to Playing, so no repaint is expected unless a test sets Stopped or Paused.
    player::PlayState PlayState() const override { return playState; }
    void Repaint() override { ++repaints; }
    void SetAspect(int w, int h) override {
        aspects.push_back({w, h});
        nav.SetAspect(w, h);
    }
    void SetKeepAspect(bool keep) override { keepAspects.push_back(keep); }

    struct DragCall {
        float h, v, zoom;
    };
    ViewNavigator nav;
    // Tests clear this to check how DragView behaves when the context reports itself unusable.
    bool usable = true;
    player::PlayState playState = player::PlayState::Playing;
    std::vector<DragCall> drags;
    int endDrags = 0;
    int repaints = 0;
    std::vector<std::pair<int, int>> aspects;
    std::vector<bool> keepAspects;
};

// Angle of the unit quaternion is 2·acos|w|; fabs gives q and -q the same angle, and min keeps
// rounding above 1 from making acos return NaN.
double TurnDegrees(const ViewNavigator& nav) {
    return 2.0 * std::acos(std::min(1.0, std::fabs(nav.SphereA().current.w))) * 180.0 /
           std::numbers::pi;
}

// A drag of the full 411-pixel height turns the sphere by 60/zoom degrees: at zoom 2, h = 411 ·
// 30/360/411 = 1/12 of a turn, which is 30 degrees.
TEST(DragView, FullHeightTurnsTheSphereByTheFieldOfView) {
    for (float zoom : {1.0f, 2.0f}) {
        FakeContext ctx(ModeSphere);
        CMoment moment;
        EXPECT_TRUE(DragView(ctx, moment, zoom, 411, true, 411, 0));
        EXPECT_NEAR(TurnDegrees(ctx.nav), 60.0 / zoom, 1e-3) << zoom;
        ASSERT_EQ(ctx.drags.size(), 1u);
        EXPECT_EQ(ctx.drags[0].h, 411.0f * (60.0f / zoom / 360.0f / 411.0f));
        EXPECT_EQ(ctx.drags[0].zoom, zoom);
    }
}

// With dominant set, only the larger of |dx| and |dy| survives, and a tie such as (-7, 7) keeps
// the horizontal part; without it, both parts pass through.
TEST(DragView, DominantAxisKeepsTheLargerComponent) {
    struct Case {
        int dx, dy;
        bool dominant;
        bool keepH, keepV;
    } cases[] = {
        {5, 9, true, false, true},
        {9, 5, true, true, false},
        {-7, 7, true, true, false},
        {5, 9, false, true, true},
    };
    for (const Case& c : cases) {
        FakeContext ctx(ModeSplit);
        CMoment moment;
        DragView(ctx, moment, 2.0f, 400, c.dominant, c.dx, c.dy);
        EXPECT_EQ(ctx.drags.size(), 1u) << c.dx << "," << c.dy;
        // Skips the field checks when no drag was made, so a missing call fails once rather than
        // indexing an empty vector.
        if (ctx.drags.empty()) {
            continue;
        }
        EXPECT_EQ(ctx.drags[0].h != 0.0f, c.keepH) << c.dx << "," << c.dy;
        EXPECT_EQ(ctx.drags[0].v != 0.0f, c.keepV) << c.dx << "," << c.dy;
    }
}

TEST(DragView, RefusedVerticalDragEndsTheFling) {
    // Tilt up against the cap; once the sphere refuses, a purely vertical
    // drag returns false, clears the record and ends the drag.
    FakeContext ctx(ModeSphere);
    CMoment moment;
    moment.zoom = 2.0f;
    bool result = true;
    int calls = 0;
    // The 500-call cap turns a cap that never refuses into a failed assert instead of an endless
    // loop; each drag is committed, as mouse moves commit it.
    while (result && calls < 500) {
        moment.velocityY = 12;
        result = DragView(ctx, moment, 1.0f, 411, true, 0, 12);
        ctx.EndDrag();
        ++calls;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(moment.velocityY, 0);
    // Clearing the record zeroes the fling velocity but leaves the zoom factor as it was.
    EXPECT_EQ(moment.zoom, 2.0f); // the zoom factor survives a clear
    // A deflected drag with a horizontal part keeps going.
    EXPECT_TRUE(DragView(ctx, moment, 1.0f, 411, false, 3, 12));
    // An unusable context: a horizontal drag is still "true", a vertical one not.
    ctx.usable = false;
    // Taken here so the checks below show that neither an unusable context nor a zero height
    // reaches Drag.
    const size_t before = ctx.drags.size();
    EXPECT_TRUE(DragView(ctx, moment, 1.0f, 411, true, 8, 0));
    EXPECT_FALSE(DragView(ctx, moment, 1.0f, 411, true, 0, 8));
    EXPECT_EQ(ctx.drags.size(), before);
    // No height: no input.
    ctx.usable = true;
    EXPECT_FALSE(DragView(ctx, moment, 1.0f, 0, true, 8, 0));
    EXPECT_EQ(ctx.drags.size(), before);
}

// A repaint is asked for only when the frame is stopped or paused and the drag actually moved,
// since dx = 0 gives no repaint even when paused.
TEST(DragView, RepaintsOnlyAStillFrame) {
    struct Case {
        PlayState playState;
        int dx;
        int repaints;
    } cases[] = {{PlayState::Stopped, 5, 1},
                 {PlayState::Paused, 5, 1},
                 {PlayState::Playing, 5, 0},
                 {PlayState::Paused, 0, 0}};
    for (const Case& c : cases) {
        FakeContext ctx(ModeSphere);
        ctx.playState = c.playState;
        CMoment moment;
        DragView(ctx, moment, 1.0f, 411, true, c.dx, 0);
        EXPECT_EQ(ctx.repaints, c.repaints) << static_cast<int>(c.playState) << "," << c.dx;
    }
}

// A click at the centre (366, 205 of 732×411) gives zero offsets, yet one Drag still carries the
// new zoom and is ended, and the zoom is published and stored.
TEST(ApplyViewZoom, ClickAtTheCentreMovesNothing) {
    for (int mode : {ModeSplit, ModeFullFrame, ModeSphere, ModePanorama}) {
        FakeContext ctx(mode);
        CMoment moment;
        float published = 0.0f;
        ViewZoomStep step;
        step.displayMode = mode;
        step.clientWidth = 732;
        step.clientHeight = 411;
        step.clickX = 366;
        step.clickY = 205;
        step.zoom = 2.0f;
        step.publishZoom = [&](float z) { published = z; };
        ApplyViewZoom(ctx, moment, step);
        EXPECT_EQ(published, 2.0f);
        EXPECT_EQ(moment.zoom, 2.0f);
        ASSERT_EQ(ctx.drags.size(), 1u) << mode;
        EXPECT_EQ(ctx.drags[0].h, 0.0f);
        EXPECT_EQ(ctx.drags[0].v, 0.0f);
        EXPECT_EQ(ctx.drags[0].zoom, 2.0f);
        EXPECT_GE(ctx.endDrags, 1);
        EXPECT_EQ(ctx.nav.Split().xOffset, 0.0f);
        EXPECT_EQ(ctx.nav.FullFrame().yOffset, 0.0f);
        EXPECT_EQ(ctx.nav.Panorama().xOffset, 0.0f);
        EXPECT_EQ(ctx.nav.SphereA().current.w, 1.0);
        // Modes 2 (not full screen), 3 and 4 refresh the aspect first.
        EXPECT_EQ(ctx.aspects.size(), mode == ModeSplit ? 0u : 1u) << mode;
    }
}

// At zoom 2 the offset from the centre, -234 pixels, is scaled by 60/2/360/411 per pixel; a
// negative offset moves the camera towards the click.
TEST(ApplyViewZoom, PansTowardTheClickAndReturnsToCentreAtOne) {
    FakeContext ctx(ModeFullFrame);
    CMoment moment;
    ViewZoomStep step;
    step.displayMode = ModeFullFrame;
    step.clientWidth = 732;
    step.clientHeight = 411;
    step.clickX = 600; // right of and below the centre
    step.clickY = 300;
    step.zoom = 2.0f;
    ApplyViewZoom(ctx, moment, step);
    // dx = (366 - 600) * 1, dy = (205 - 300) * 1: the camera moves towards
    // the click (world x grows to the left on screen, y upwards).
    ASSERT_EQ(ctx.drags.size(), 1u);
    EXPECT_LT(ctx.nav.FullFrame().xOffset, 0.0f);
    EXPECT_LT(ctx.nav.FullFrame().yOffset, 0.0f);
    EXPECT_NEAR(ctx.drags[0].h, -234.0f * 30.0f / 360.0f / 411.0f, 1e-7);
    step.zoom = 3.0f;
    ApplyViewZoom(ctx, moment, step);
    // At zoom 3 the pixel offset is halved and truncated first, -234 · 0.5 = -117, then scaled by
    // 60/3/360/411.
    EXPECT_NEAR(ctx.drags[1].h, static_cast<int>(-234.0f * 0.5f) * 20.0f / 360.0f / 411.0f, 1e-7);
    // Going back to zoom 1 puts both offsets back at the centre, wherever the click was.
    step.zoom = 1.0f; // the step after 3x
    ApplyViewZoom(ctx, moment, step);
    EXPECT_EQ(ctx.nav.FullFrame().xOffset, 0.0f);
    EXPECT_EQ(ctx.nav.FullFrame().yOffset, 0.0f);
    EXPECT_EQ(moment.zoom, 1.0f);
}

// At zoom 1 the panorama drag has its vertical part zeroed; flat mode calls applyFlatZoom instead
// of dragging, and ModeNone makes no drag and leaves the stored zoom unchanged.
TEST(ApplyViewZoom, PanoramaAtOneKeepsTheBandAndFlatUsesTheTwoDZoom) {
    FakeContext pano(ModePanorama);
    CMoment moment;
    moment.zoom = 3.0f;
    ViewZoomStep step;
    step.displayMode = ModePanorama;
    step.clientWidth = 732;
    step.clientHeight = 411;
    step.clickX = 100;
    step.clickY = 10;
    step.zoom = 1.0f;
    ApplyViewZoom(pano, moment, step);
    ASSERT_EQ(pano.drags.size(), 1u);
    EXPECT_EQ(pano.drags[0].v, 0.0f);

    FakeContext flat(ModeFlat);
    int flatZooms = 0;
    step.displayMode = ModeFlat;
    step.zoom = 2.0f;
    step.applyFlatZoom = [&] { ++flatZooms; };
    ApplyViewZoom(flat, moment, step);
    EXPECT_EQ(flatZooms, 1);
    EXPECT_EQ(moment.zoom, 2.0f);

    FakeContext none(ModeNone);
    step.displayMode = ModeNone;
    step.zoom = 3.0f;
    ApplyViewZoom(none, moment, step);
    EXPECT_TRUE(none.drags.empty());
    EXPECT_EQ(moment.zoom, 2.0f);
}

// The Split refresh passes the client size through SetAspect and records the keep flag once;
// Sphere adds no keep flag, and an unusable context still gets SetAspect.
TEST(RefreshViewParameters, SetsAspectAndKeepAspectForScreenModes) {
    FakeContext ctx(ModeSplit);
    RefreshViewParameters(ctx, ModeSplit, 866, 490, true);
    ASSERT_EQ(ctx.aspects.size(), 1u);
    EXPECT_EQ(ctx.aspects[0], std::make_pair(866, 490));
    EXPECT_EQ(ctx.nav.Aspect(), 866.0f / 490.0f);
    ASSERT_EQ(ctx.keepAspects.size(), 1u);
    RefreshViewParameters(ctx, ModeSphere, 866, 490, true);
    EXPECT_EQ(ctx.keepAspects.size(), 1u);
    ctx.usable = false;
    RefreshViewParameters(ctx, ModeSplit, 10, 10, true);
    EXPECT_EQ(ctx.aspects.size(), 2u);
}

} // namespace
