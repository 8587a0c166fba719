// The movie view's mouse rules, fling inertia and context menu, and the
// controller pad's placement, enabling and hold worker.
#include "EventWait.h"
#include "KestrelTestApp.h"

#include "shell/AppMessage.h"
#include "skin/CSkinButton.h"
#include "skin/UiResources.h"
#include "views/CControllerDlg.h"
#include "views/CMovieMenu.h"
#include "views/CMovieStatic.h"
#include "views/CameraPort.h"
#include "views/InertiaWorker.h"
#include "views/MovieMenuModel.h"
#include "views/MovieMouseLogic.h"
#include "views/MovieViewOwner.h"
#include "views/PadPlacement.h"
#include "views/PadWorker.h"
#include <player/DisplayMode.h>

#include <player/PlayerMessages.h>

#include <QTest>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace kestrel;

namespace {

// A camera that records what it was asked to do.
class RecordingCamera : public CameraPort {
public:
    // Offsets passed to one DragBy call, in call order.
    struct Drag {
        int dx;
        int dy;
    };
    // When set, DragBy still records the drag but returns false, so the test can follow the
    // logic's handling of a refused drag.
    bool refuse = false;

    // Fixed answers: a movie is held, it is playing and its speed code is 1.
    bool HoldsMovie() const override { return true; }
    player::PlayState PlayState() const override { return player::PlayState::Playing; }
    int SpeedCode() const override { return 1; }
    // Records under the mutex because the inertia and pad workers call the camera off the test
    // thread while the test reads the record.
    bool DragBy(int dx, int dy) override {
        std::lock_guard<std::mutex> lock(m);
        drags.push_back({dx, dy});
        return !refuse;
    }
    void EndDrag() override {
        std::lock_guard<std::mutex> lock(m);
        ++endDrags;
    }
    void ResetView() override {
        std::lock_guard<std::mutex> lock(m);
        ++resets;
    }
    void Repaint() override {}

    // Returns a copy taken under the lock, so the caller can walk it while the workers keep
    // appending.
    std::vector<Drag> Drags() {
        std::lock_guard<std::mutex> lock(m);
        return drags;
    }
    int Resets() {
        std::lock_guard<std::mutex> lock(m);
        return resets;
    }

    // Guards drags and the two counters for the locking members; the test also reads them directly
    // where no worker runs.
    std::mutex m;
    std::vector<Drag> drags;
    int endDrags = 0;
    int resets = 0;
};

// Records the timer ids started and killed, the zoom points, and counts of double-click routines
// and inertia resumes; cursor and capture calls are ignored.
class RecordingActions : public MouseActions {
public:
    std::vector<int> started;
    std::vector<int> killed;
    std::vector<QPoint> zooms;
    int doubleClicks = 0;
    int flings = 0;

    void StartTimer(int id, int) override { started.push_back(id); }
    void KillTimer(int id) override { killed.push_back(id); }
    void ShowHandCursor(bool) override {}
    void Capture(bool) override {}
    void ClickZoom(QPoint p) override { zooms.push_back(p); }
    void DoubleClickRoutine() override { ++doubleClicks; }
    void ResumeInertia() override { ++flings; }
};

class MovieView : public ::testing::Test {
protected:
    void SetUp() override { kestreltest::App(); }
};

} // namespace

TEST_F(MovieView, DragsFollowThePointerAndThePanoramaOnlySideways) {
    RecordingActions actions;
    RecordingCamera camera;
    player::CMoment moment;
    MovieMouseLogic logic(actions, 400);
    logic.SetCamera(&camera, &moment);

    // Modes 3 to 5 turn the view by dragging; only player::ModePanorama drops the vertical part of
    // the drag.
    for (int mode : {3, 4, 5}) {
        // Cleared for each mode so the size check sees only this mode's two moves.
        camera.drags.clear();
        logic.SetDisplayMode(mode);
        logic.Press(QPoint(100, 100));
        // Counted from after the press, so only ends caused by the two moves and the release are
        // compared.
        const int endsAtPress = camera.endDrags;
        logic.Move(QPoint(110, 120));
        logic.Move(QPoint(130, 150));
        logic.Release(QPoint(130, 150));
        // Each move drags by the movement since the previous message, then
        // ends the drag.
        ASSERT_EQ(camera.drags.size(), 2u) << mode;
        // The second move goes from (110, 120) to (130, 150), a drag of (20, 30), which in the
        // panorama becomes (20, 0).
        EXPECT_EQ(camera.drags[1].dx, 20) << mode;
        EXPECT_EQ(camera.drags[1].dy, mode == player::ModePanorama ? 0 : 30) << mode;
        EXPECT_EQ(camera.endDrags - endsAtPress, 3) << mode; // two moves and the release
        // The velocity is the last move's full delta, even in the panorama, where the drag itself
        // has no vertical part.
        EXPECT_EQ(moment.velocityX, 20);
        EXPECT_EQ(moment.velocityY, 30);
    }
    // Split and round views do not turn by dragging.
    camera.drags.clear();
    // Mode 1 is a split or round view, so the move produces no drag.
    logic.SetDisplayMode(1);
    logic.Press(QPoint(0, 0));
    logic.Move(QPoint(50, 50));
    EXPECT_TRUE(camera.drags.empty());
    logic.Release(QPoint(50, 50));

    // The velocity is limited to 100 pixels per message.
    logic.SetDisplayMode(3);
    logic.Press(QPoint(0, 0));
    // A move of (500, -300) is clamped to 100 on each axis, keeping its sign.
    logic.Move(QPoint(500, -300));
    EXPECT_EQ(moment.velocityX, 100);
    EXPECT_EQ(moment.velocityY, -100);
    logic.Release(QPoint(500, -300));

    // A refused drag clears the record and ends the drag.
    camera.refuse = true;
    // With refuse set, the failed DragBy resets the velocity to 0 and ends the drag once.
    logic.Press(QPoint(0, 0));
    const int endsBefore = camera.endDrags;
    logic.Move(QPoint(40, 0));
    EXPECT_EQ(moment.velocityX, 0);
    EXPECT_EQ(camera.endDrags, endsBefore + 1);
}

TEST_F(MovieView, FlingNeedsSpeedAndTheDirectionOfTheLastMovement) {
    // The arguments are the press point, the release point and the last velocity. Velocity (20,
    // 11) is about 28.8 degrees off the (100, 0) movement and still counts; (20, 12) is about 31
    // degrees and does not. No movement or no velocity is never a fling.
    EXPECT_TRUE(IsFling(QPoint(0, 0), QPoint(100, 0), 20, 0));
    EXPECT_TRUE(IsFling(QPoint(0, 0), QPoint(100, 0), 20, 11));  // 28.8 degrees
    EXPECT_FALSE(IsFling(QPoint(0, 0), QPoint(100, 0), 20, 12)); // 31 degrees
    EXPECT_FALSE(IsFling(QPoint(0, 0), QPoint(0, 0), 20, 0));
    EXPECT_FALSE(IsFling(QPoint(0, 0), QPoint(100, 0), 0, 0));

    RecordingActions actions;
    RecordingCamera camera;
    player::CMoment moment;
    MovieMouseLogic logic(actions, 400);
    logic.SetCamera(&camera, &moment);
    logic.SetDisplayMode(3);
    logic.Press(QPoint(0, 0));
    // The last move is 20 pixels, fast enough to resume inertia on release.
    logic.Move(QPoint(60, 0));
    logic.Move(QPoint(80, 0));
    logic.Release(QPoint(80, 0));
    EXPECT_EQ(actions.flings, 1);
    // A slow release (3 pixels per message at most) is a click candidate, not a fling.
    logic.Press(QPoint(0, 0));
    // The last move is 3 pixels, so the release starts the click timer instead of a fling.
    logic.Move(QPoint(2, 0));
    logic.Move(QPoint(5, 0));
    logic.Release(QPoint(5, 0));
    EXPECT_EQ(actions.flings, 1);
    EXPECT_EQ(actions.started.back(), kTimerClick);
    // A pointer held still before the release starts none either, however fast
    // its last move was; one released while moving does.
    for (const int held : {0, MovieMouseLogic::kHeldStillMs + 1}) {
        logic.Press(QPoint(0, 0), 1000);
        logic.Move(QPoint(60, 0), 1010);
        logic.Move(QPoint(80, 0), 1020);
        logic.Release(QPoint(80, 0), 1020 + held);
    }
    EXPECT_EQ(actions.flings, 2);
    EXPECT_EQ(moment.velocityX, 0);
}

TEST_F(MovieView, ClickZoomsButADoubleClickDoesNot) {
    RecordingActions actions;
    RecordingCamera camera;
    player::CMoment moment;
    MovieMouseLogic logic(actions, 400);
    logic.SetCamera(&camera, &moment);
    // Press and release in place start a click; only when kTimerClick fires is ClickZoom called,
    // at the press point.
    logic.Press(QPoint(30, 40));
    logic.Release(QPoint(30, 40));
    logic.TimerFired(kTimerClick);
    ASSERT_EQ(actions.zooms.size(), 1u);
    EXPECT_EQ(actions.zooms[0], QPoint(30, 40));

    // Press, release, double click, release: the click timers are killed and
    // the double-click routine runs once.
    actions = RecordingActions{};
    logic.Press(QPoint(30, 40));
    logic.Release(QPoint(30, 40));
    // The double click kills the pending click and press timers, so the click timer never fires
    // and no zoom follows.
    logic.DoubleClick();
    logic.Release(QPoint(30, 40));
    EXPECT_EQ(actions.doubleClicks, 1);
    EXPECT_NE(std::find(actions.killed.begin(), actions.killed.end(), kTimerClick),
              actions.killed.end());
    EXPECT_NE(std::find(actions.killed.begin(), actions.killed.end(), kTimerPress),
              actions.killed.end());
    // The double-click guard timer is the last one started, yet the guard flag already reads false
    // after the release.
    EXPECT_EQ(actions.started.back(), kTimerDoubleGuard);
    EXPECT_TRUE(actions.zooms.empty());
    EXPECT_FALSE(logic.doubleClickGuard());
}

TEST_F(MovieView, InertiaDecaysAndStops) {
    player::CMoment m;
    m.velocityX = 50;
    m.velocityY = -10;
    // Each step keeps 0.99 of the velocity, truncated toward zero, and adds it to the
    // accumulators: 50 becomes 49 and -10 becomes -9. The step returns true while the motion goes
    // on.
    ASSERT_TRUE(InertiaStep(m, 3));
    EXPECT_EQ(m.velocityX, 49); // 50 * 0.99 truncated
    EXPECT_EQ(m.velocityY, -9);
    EXPECT_EQ(m.accumX, 49);
    EXPECT_EQ(m.accumY, -9);
    // Panorama: no vertical part, half the horizontal accumulation.
    player::CMoment p;
    p.velocityX = 40;
    p.velocityY = 40;
    p.accumX = 100;
    // In mode 4, 40 becomes 39, the vertical velocity and accumulator are zeroed, and accumX is
    // averaged with the new value: (100 + 39) / 2 = 69.
    ASSERT_TRUE(InertiaStep(p, 4));
    EXPECT_EQ(p.velocityY, 0);
    EXPECT_EQ(p.accumY, 0);
    EXPECT_EQ(p.accumX, (100 + 39) / 2);
    player::CMoment slow;
    slow.velocityX = 3;
    slow.velocityY = -3;
    // Velocities of 3 are too slow: the step returns false and the motion stops.
    EXPECT_FALSE(InertiaStep(slow, 3));

    // The thread: a fling at 10 pixels per step dies down after a few steps and ends the drag.
    RecordingCamera camera;
    player::CMoment moment;
    moment.velocityX = 5;
    InertiaWorker worker;
    // The callable supplies 3, the mode the first InertiaStep case used. The worker starts only on
    // Resume.
    worker.Bind(&camera, &moment, [] { return 3; });
    worker.Resume();
    // Waits until the worker has dragged at least once and then stopped by itself.
    EXPECT_TRUE(testsupport::WaitFor([&] { return !camera.Drags().empty() && !worker.running(); }));
    worker.Stop();
    const auto drags = camera.Drags();
    ASSERT_FALSE(drags.empty());
    // The first drag carries the decayed velocity, 5 * 0.99 truncated to 4. The motion ends with
    // velocityX at 3, the value the slow case above refuses.
    EXPECT_EQ(drags.front().dx, 4);
    EXPECT_EQ(moment.velocityX, 3);
    EXPECT_GE(camera.endDrags, 1);
}

TEST_F(MovieView, ViewShowsTheNoMovieTextAndForwardsPlayerReports) {
    // Records which camera index each view report came from, and the step messages with their
    // values.
    struct Owner : MovieViewOwner {
        std::vector<int> ends, readies;
        void OnViewMenu(QPoint, int) override {}
        void OnViewZoom(int, QPoint) override {}
        void OnViewEnd(int c) override { ends.push_back(c); }
        void OnViewReady(int c) override { readies.push_back(c); }
        void OnViewDoubleClick(int) override {}
        void OnPlayerStep(int message, std::int64_t l) override { steps.emplace_back(message, l); }
        std::vector<std::pair<int, std::int64_t>> steps;
    } owner;
    UiResources ui;
    // Index 1 is the rear camera and 0 the main one; each has its own no-movie text.
    CMovieStatic rear(nullptr, ui, &owner, 1);
    CMovieStatic main(nullptr, ui, &owner, 0);
    EXPECT_EQ(rear.NoMovieText(), QStringLiteral("リヤカメラの動画データがありません"));
    EXPECT_EQ(main.NoMovieText(), QStringLiteral("メインカメラの動画データがありません"));
    rear.resize(732, 411);
    // With no movie held, the view paints the no-movie text over its background.
    rear.SetHoldsMovie(false, true);
    const QImage picture = rear.grab().toImage();
    kestreltest::SaveArtifact(picture, QStringLiteral("rear_view_no_movie"));
    // Text is drawn in the middle: some light pixels along the centre line.
    int light = 0;
    // Counts light pixels (lightness above 150) along the middle row; more than 10 means text was
    // drawn there.
    for (int x = 0; x < picture.width(); ++x) {
        light += picture.pixelColor(x, picture.height() / 2).lightness() > 150 ? 1 : 0;
    }
    EXPECT_GT(light, 10);

    // Posted messages arrive only when sendPostedEvents runs. Each is forwarded with the view's
    // camera index 1, and the player's step message reaches the owner as UM_STEP_FRAME with its
    // value 77.
    PostAppMessage(&rear, UM_PLAYER_END, 0, 0);
    PostAppMessage(&rear, UM_PLAYER_READY, 0, 0);
    player::PostPlayerMessage(&rear, player::kMsgStepFrame, 0, 77);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(owner.ends, std::vector<int>{1});
    ASSERT_EQ(owner.steps.size(), 1u);
    EXPECT_EQ(owner.steps[0], (std::pair<int, std::int64_t>(UM_STEP_FRAME, 77)));
    EXPECT_EQ(owner.readies, std::vector<int>{1});
}

namespace {

// Keeps the 0 entries too, so the comparisons cover order and the zeros as well as the commands.
std::vector<int> Commands(const std::vector<MovieMenuItem>& items) {
    std::vector<int> out;
    for (const MovieMenuItem& i : items) {
        out.push_back(i.command);
    }
    return out;
}

// A command that is not in the list returns a static placeholder whose fields are -1, -1, false,
// false, so .enabled and .checked read false rather than failing.
const MovieMenuItem& Find(const std::vector<MovieMenuItem>& items, int command) {
    for (const MovieMenuItem& i : items) {
        if (i.command == command) {
            return i;
        }
    }
    static MovieMenuItem none{-1, -1, false, false};
    return none;
}

} // namespace

TEST_F(MovieView, MenuItemsPerPlayState) {
    MovieMenuState s;
    s.playState = player::PlayState::Closed;
    // A closed player offers only 38013, and in the large layout it offers nothing at all.
    EXPECT_EQ(Commands(BuildMovieMenu(s)), std::vector<int>{38013});
    s.largeLayout = true;
    EXPECT_TRUE(BuildMovieMenu(s).empty());

    s = MovieMenuState{};
    s.playState = player::PlayState::Stopped;
    s.rearValid = true;
    // Stopped with a rear file, the menu lists the items in these groups; the first item carries
    // text 86, and 85 while playing.
    EXPECT_EQ(Commands(BuildMovieMenu(s)), (std::vector<int>{38002, 0, 38009, 38202, 38203, 38201,
                                                             0, 38006, 38204, 38015, 0, 38013}));
    EXPECT_EQ(BuildMovieMenu(s)[0].textId, 86);
    // The clip item is there with the tail, usable only while a recording is open.
    EXPECT_FALSE(Find(BuildMovieMenu(s), CmdClip).enabled);
    s.recordingOpen = true;
    EXPECT_TRUE(Find(BuildMovieMenu(s), CmdClip).enabled);
    EXPECT_EQ(Find(BuildMovieMenu(s), CmdClip).textId, 213);

    s.playState = player::PlayState::Playing;
    // Speed code 4 disables fast and leaves slow enabled; -2 does the reverse. While paused at
    // speed 1, both are disabled.
    s.speedCode = 4;
    auto items = BuildMovieMenu(s);
    EXPECT_EQ(Commands(items), (std::vector<int>{38002, 38000, 38004, 38003, 0, 38009, 38202, 38203,
                                                 38201, 0, 38006, 38204, 38015, 0, 38013}));
    EXPECT_EQ(items[0].textId, 85); // "一時停止" while playing
    EXPECT_FALSE(Find(items, CmdFast).enabled);
    EXPECT_TRUE(Find(items, CmdSlow).enabled);
    s.speedCode = -2;
    items = BuildMovieMenu(s);
    EXPECT_TRUE(Find(items, CmdFast).enabled);
    EXPECT_FALSE(Find(items, CmdSlow).enabled);

    s.playState = player::PlayState::Paused;
    s.speedCode = 1;
    items = BuildMovieMenu(s);
    EXPECT_EQ(items[0].textId, 86);
    EXPECT_FALSE(Find(items, CmdFast).enabled);
    EXPECT_FALSE(Find(items, CmdSlow).enabled);

    // Large layout: no browse; full screen: the camera switch instead of the tail.
    s.largeLayout = true;
    // The large layout drops the final 38013, so 38015 ends the list.
    EXPECT_EQ(Commands(BuildMovieMenu(s)).back(), 38015);
    s.fullScreen = true;
    s.rearValid = false;
    items = BuildMovieMenu(s);
    // In full screen, 38017 takes the tail's place, and it is disabled when there is no rear file.
    EXPECT_EQ(Commands(items).back(), 38017);
    EXPECT_FALSE(items.back().enabled);
}

TEST_F(MovieView, MenuDisablesItemsOfTheOtherCamera) {
    MovieMenuState s;
    s.playState = player::PlayState::Playing;
    s.rearValid = true;
    s.mainFlipped = true;
    s.rearMirrored = true;
    s.mainDisplayMode = 3;
    s.clickedCamera = 0;
    // Items follow the clicked camera: flip, display mode and reset belong to the main camera,
    // mirror to the rear. The checked state shows whether or not the item is enabled.
    auto items = BuildMovieMenu(s);
    EXPECT_TRUE(Find(items, CmdDisplayMode).enabled);
    EXPECT_TRUE(Find(items, CmdMenuFlip).enabled);
    EXPECT_TRUE(Find(items, CmdMenuFlip).checked);
    EXPECT_TRUE(Find(items, CmdViewReset).enabled);
    EXPECT_FALSE(Find(items, CmdMenuMirror).enabled);
    EXPECT_TRUE(Find(items, CmdMenuMirror).checked);
    s.clickedCamera = 1;
    items = BuildMovieMenu(s);
    EXPECT_FALSE(Find(items, CmdDisplayMode).enabled);
    EXPECT_FALSE(Find(items, CmdMenuFlip).enabled);
    EXPECT_FALSE(Find(items, CmdViewReset).enabled);
    EXPECT_TRUE(Find(items, CmdMenuMirror).enabled);
    // Reset only in sphere mode; the mirror needs a rear file.
    s.clickedCamera = 0;
    // Reset is enabled only in mode 3; in mode 4 it is disabled even for the main camera.
    s.mainDisplayMode = 4;
    EXPECT_FALSE(Find(BuildMovieMenu(s), CmdViewReset).enabled);
    s.clickedCamera = 1;
    s.rearValid = false;
    EXPECT_FALSE(Find(BuildMovieMenu(s), CmdMenuMirror).enabled);
}

TEST_F(MovieView, MenuDrawing) {
    UiResources ui;
    MovieMenuState s;
    s.playState = player::PlayState::Playing;
    s.rearValid = true;
    CMovieMenu narrow(nullptr, ui, BuildMovieMenu(s), false);
    CMovieMenu wide(nullptr, ui, BuildMovieMenu(s), true);
    // Items are 100 by 20 in the narrow menu and 220 by 20 in the wide one.
    EXPECT_EQ(narrow.ItemRect(0).size(), QSize(100, 20));
    EXPECT_EQ(wide.ItemRect(0).size(), QSize(220, 20));
    narrow.SetSelected(0);
    const QImage image = narrow.grab().toImage();
    kestreltest::SaveArtifact(image, QStringLiteral("movie_menu"));
    // The selected item is painted blue just inside its top-left corner.
    EXPECT_EQ(image.pixelColor(narrow.ItemRect(0).topLeft() + QPoint(5, 2)), QColor(0, 0, 255));
    int chosen = 0;
    QObject::connect(&narrow, &CMovieMenu::commandChosen, [&chosen](int c) { chosen = c; });
    // Item 1 of the playing menu is 38000, which the test names CmdStop; releasing the mouse over
    // it emits that command.
    QTest::mouseRelease(&narrow, Qt::LeftButton, Qt::NoModifier, narrow.ItemRect(1).center());
    EXPECT_EQ(chosen, CmdStop);
}

TEST_F(MovieView, PadPlacementAndEnabling) {
    // On a 140 by 120 pad with 32-pixel buttons, up sits at ((140 - 32) / 2, 6) = (54, 6), and
    // reset at the centre (54, 44).
    const auto places = PadButtonPlaces(140, 120);
    EXPECT_EQ(places[0].id, PadUp);
    EXPECT_EQ(places[0].topLeft, QPoint(54, 6));
    EXPECT_EQ(places[1].topLeft, QPoint(16, 44)); // ((140 - 76 - 32) / 2, 44)
    EXPECT_EQ(places[2].topLeft, QPoint(92, 44)); // ((140 + 76 - 32) / 2, 44)
    EXPECT_EQ(places[3].topLeft, QPoint(54, 82)); // ((76 + 88) / 2)
    EXPECT_EQ(places[4].topLeft, QPoint(54, 44));
    // Mode 3 enables all five buttons, mode 4 only left and right, and modes 0, 1, 2 and 5 none.
    for (int id : {PadUp, PadLeft, PadRight, PadDown, PadReset}) {
        EXPECT_TRUE(PadButtonEnabled(id, 3));
        EXPECT_EQ(PadButtonEnabled(id, 4), id == PadLeft || id == PadRight);
        for (int mode : {0, 1, 2, 5}) {
            EXPECT_FALSE(PadButtonEnabled(id, mode));
        }
    }
    // Each direction maps to a fixed 30-pixel drag, and each opposite pair has opposite signs.
    EXPECT_EQ(PadDragStep(PadUp), QPoint(0, 30));
    EXPECT_EQ(PadDragStep(PadLeft), QPoint(30, 0));
    EXPECT_EQ(PadDragStep(PadRight), QPoint(-30, 0));
    EXPECT_EQ(PadDragStep(PadDown), QPoint(0, -30));

    UiResources ui;
    CControllerDlg pad(nullptr, ui);
    // The dialog's buttons follow PadButtonEnabled for the mode it is given.
    pad.EnableForDisplayMode(4);
    EXPECT_FALSE(pad.button(PadUp)->isEnabled());
    EXPECT_TRUE(pad.button(PadLeft)->isEnabled());
    EXPECT_FALSE(pad.button(PadReset)->isEnabled());
    pad.show();
    // The computed places are applied to the buttons once the pad is shown.
    EXPECT_EQ(pad.button(PadDown)->pos(), QPoint(54, 82));
    kestreltest::SaveArtifact(pad.grab().toImage(), QStringLiteral("controller_pad"));
}

TEST_F(MovieView, HoldingLeftTurnsTheViewUntilRelease) {
    UiResources ui;
    RecordingCamera camera;
    player::CMoment moment;
    CControllerDlg pad(nullptr, ui);
    // Needs a camera, an enabling mode and a running worker before a held button can drag.
    pad.SetCamera(&camera, &moment);
    pad.EnableForDisplayMode(3);
    pad.RestartWorker();
    pad.show();
    QTest::mousePress(pad.button(PadLeft), Qt::LeftButton, Qt::NoModifier, QPoint(16, 16));
    // Delivers the events posted to the pad, so held() reflects the press.
    QCoreApplication::sendPostedEvents(&pad);
    EXPECT_EQ(pad.held(), PadLeft);
    // Held, the view keeps turning a step at a time.
    ASSERT_TRUE(testsupport::WaitFor([&] { return camera.Drags().size() >= 2; }));
    QTest::mouseRelease(pad.button(PadLeft), Qt::LeftButton, Qt::NoModifier, QPoint(16, 16));
    QCoreApplication::sendPostedEvents(&pad);
    EXPECT_EQ(pad.held(), 0);
    const size_t atRelease = camera.Drags().size();
    // Released, it stops: at most the step that was under way when the button
    // came up follows, over several of the worker's periods.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * PadWorker::kPeriodMs));
    const auto drags = camera.Drags();
    EXPECT_LE(drags.size(), atRelease + 1);
    for (const auto& d : drags) {
        EXPECT_EQ(d.dx, 30);
        EXPECT_EQ(d.dy, 0);
    }

    // Reset resets the view; a mode without navigation disables it all.
    QTest::mousePress(pad.button(PadReset), Qt::LeftButton, Qt::NoModifier, QPoint(16, 16));
    QCoreApplication::sendPostedEvents(&pad);
    EXPECT_TRUE(testsupport::WaitFor([&] { return camera.Resets() >= 1; }));
    QTest::mouseRelease(pad.button(PadReset), Qt::LeftButton, Qt::NoModifier, QPoint(16, 16));
    QCoreApplication::sendPostedEvents(&pad);
    EXPECT_GE(camera.Resets(), 1);
    // Mode 2 disables every button, left included.
    pad.EnableForDisplayMode(2);
    EXPECT_FALSE(pad.button(PadLeft)->isEnabled());
}
