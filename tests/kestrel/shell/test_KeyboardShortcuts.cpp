// The keys of the main window, pressed on the real window with a recording
// open: each does what its button does (and nothing while the button could
// not be pressed), Left and Right step a frame while paused and jump 5 s while
// playing, F11 and Escape leave full screen, and the tool tips name the keys.
#include "playback/PlaybackTestKit.h"
#include "shell/KestrelLayouter.h"
#include "shell/KeyboardShortcuts.h"
#include "shell/MainLayout.h"
#include "support/MainWindowParts.h"

using kestreltest::BottomButtonAt;
using kestreltest::CameraSpeedCode;
using kestreltest::ShownCamera;

using namespace playbacktest;

namespace {

class Keys : public PlaybackTest {
protected:
    // The keys act in the active window; on the display the tests share,
    // another test's window may take the focus at any moment, so the main
    // window is made Qt's active window for each key.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QApplication::setActiveWindow(dlg_.get());
        QTest::keyClick(dlg_.get(), static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
    }
    std::int64_t Position() { return dlg_->ops().GetPosition(dlg_->context(ShownCamera(*dlg_))); }
};

} // namespace

TEST(KeyStep, OneFramePausedFiveSecondsPlaying) {
    struct Case {
        std::int64_t position;
        bool forward, playing;
        float period;
        std::int64_t target;
    };
    const Case cases[] = {
        {100, true, false, 34.364262f, 101}, {100, false, false, 34.364262f, 99},
        {100, true, true, 34.364262f, 246},  {200, false, true, 34.364262f, 54},
        {100, false, true, 40.0f, 0},        {0, false, false, 33.3f, 0},
        {10, true, true, 0.0f, 156}, // an unknown period counts as the camera's 29.1 fps
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyStepTarget(c.position, c.forward, c.playing, c.period), c.target)
            << c.position << (c.forward ? " +" : " -") << (c.playing ? " playing" : " paused");
    }
}

TEST_F(Keys, EachKeyDoesWhatItsButtonDoes) {
    const auto folders = MakeCard(dir_.path() / "card", 1, 2, 10.0);
    FolderList& list = MakeList(folders);
    CKestrelDlg& dlg = Start(&list);
    ASSERT_EQ(list.LoadSelectedFolder(), 2);
    ASSERT_TRUE(OpenRow(0));
    CSkinButton* play = BottomButtonAt(dlg, BtnPlay);
    EXPECT_TRUE(play->toolTip().endsWith(
        QStringLiteral(" (") + QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText) +
        ')'))
        << play->toolTip().toStdString();
    EXPECT_TRUE(BottomButtonAt(dlg, BtnNext)
                    ->toolTip()
                    .contains(QKeySequence(Qt::Key_PageDown).toString(QKeySequence::NativeText)));

    // Stopped at frame 0: Home's button is off, so Home does nothing; the
    // arrows do nothing on a stopped movie.
    EXPECT_FALSE(ButtonEnabled(BtnStart));
    Press(Qt::Key_Right);
    EXPECT_EQ(Position(), 0);

    Press(Qt::Key_Space);
    EXPECT_EQ(playState(), player::PlayState::Playing);
    ASSERT_TRUE(WaitFor([&] { return Position() >= 10; }));
    Press(Qt::Key_Plus);
    EXPECT_EQ(CameraSpeedCode(dlg, ShownCamera(dlg)), 2);
    Press(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(CameraSpeedCode(dlg, ShownCamera(dlg)), 1);
    // Right while playing: about 5 s (146 frames at 29.1 fps) further on.
    const std::int64_t before = Position();
    Press(Qt::Key_Right);
    EXPECT_GE(Position(), before + 140);
    EXPECT_EQ(playState(), player::PlayState::Playing);

    Press(Qt::Key_Space);
    EXPECT_EQ(playState(), player::PlayState::Paused);
    const std::int64_t paused = Position();
    Press(Qt::Key_Right);
    EXPECT_EQ(Position(), paused + 1);
    Press(Qt::Key_Left);
    Press(Qt::Key_Left);
    EXPECT_EQ(Position(), paused - 1);

    Press(Qt::Key_Home);
    EXPECT_TRUE(WaitFor([&] { return Position() == 0; }));

    // Page Down and Page Up: the next and the previous recording.
    const size_t opened = displays_.committed.size();
    Press(Qt::Key_PageDown);
    ASSERT_TRUE(WaitFor([&] { return displays_.committed.size() > opened; }));
    EXPECT_EQ(model().currentIndex(), 1);
    EXPECT_EQ(displays_.committed.back(), list.At(1).mainName);
    Press(Qt::Key_PageUp);
    ASSERT_TRUE(WaitFor([&] { return displays_.committed.size() > opened + 1; }));
    EXPECT_EQ(model().currentIndex(), 0);

    // Escape outside full screen: nothing, the window stays.
    Press(Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.fullScreen());
}

TEST_F(Keys, F11EntersAndEscapeLeavesFullScreen) {
    const auto folders = MakeCard(dir_.path() / "card", 1, 1, 10.0);
    FolderList& list = MakeList(folders);
    CKestrelDlg& dlg = Start(&list);
    ASSERT_EQ(list.LoadSelectedFolder(), 1);
    ASSERT_TRUE(OpenRow(0));
    if (!dlg.glAvailable()) {
        GTEST_SKIP() << "full screen needs OpenGL for the main camera";
    }
    Press(Qt::Key_F11);
    EXPECT_TRUE(dlg.fullScreen());
    Press(Qt::Key_Escape);
    EXPECT_FALSE(dlg.fullScreen());
    EXPECT_TRUE(dlg.isVisible());
}
