// Playback in the real main window on generated recordings whose frames carry
// their frame code: opening, the transport, continuous playback through the
// list and the folders, the near-end guard, the camera switch and the
// file-tool frame. What is checked is what the views draw.
#include "playback/PlaybackTestKit.h"

#include "playback/PlaybackRules.h"
#include "tools/FileToolFrame.h"

#include <thread>

using namespace playbacktest;

namespace {

class Playback : public PlaybackTest {};

} // namespace

TEST_F(Playback, OpenPlayPauseSpeedAndToStart) {
    const auto folders = MakeCard(dir_.path() / "card", 1, 2, 8.0);
    FolderList& list = MakeList(folders);
    CKestrelDlg& dlg = Start(&list);
    ASSERT_EQ(list.LoadSelectedFolder(), 2);

    // Selected by the list (not the user): opened, stopped at frame 0.
    ASSERT_TRUE(OpenRow(0));
    EXPECT_TRUE(state().movieLoaded);
    EXPECT_EQ(playState(), 1);
    EXPECT_TRUE(WaitFor([&] { return ShownFrame(dlg) == 0; }));
    RunFor(300);
    EXPECT_EQ(ShownFrame(dlg), 0);
    EXPECT_EQ(displays_.committed.front(), list.At(0).mainName);
    EXPECT_TRUE(displays_.hadTrack);
    EXPECT_EQ(dlg.children().positionSlider->maximum(), displays_.lastCommit.frameCount);
    EXPECT_EQ(list.At(0).resolutionCode, 0); // a 72-line rear picture
    EXPECT_FALSE(ButtonEnabled(BtnStart));
    EXPECT_TRUE(ButtonEnabled(BtnPlay));

    // Play: the frame code and the slider advance; the button turns to pause.
    Command(CmdPlayPause);
    EXPECT_EQ(playState(), 2);
    EXPECT_EQ(dlg.children().bottomButtons[BtnPlay]->bitmap(), 147);
    ASSERT_TRUE(WaitFor([&] { return ShownFrame(dlg) >= 15; }));
    EXPECT_TRUE(WaitFor([&] { return dlg.children().positionSlider->pos() >= 10; }));
    EXPECT_TRUE(displays_.withSample);

    // Pause holds the picture.
    Command(CmdPlayPause);
    EXPECT_EQ(playState(), 3);
    RunFor(150);
    const int held = ShownFrame(dlg);
    RunFor(400);
    EXPECT_EQ(ShownFrame(dlg), held);
    EXPECT_EQ(dlg.children().bottomButtons[BtnPlay]->bitmap(), 148);

    // Faster and slower while playing change the code of both contexts and the label.
    Command(CmdPlayPause);
    Command(CmdFast);
    EXPECT_EQ(dlg.context(0).speedCode, 2);
    EXPECT_EQ(dlg.context(1).speedCode, 2);
    EXPECT_EQ(displays_.label, QStringLiteral("再生速度x2.0"));
    Command(CmdSlow);
    Command(CmdSlow);
    EXPECT_EQ(dlg.context(0).speedCode, -2);
    EXPECT_EQ(displays_.label, QStringLiteral("再生速度x0.5"));
    // Pausing from another speed returns to normal speed first, 100 ms later.
    Command(CmdPlayPause);
    EXPECT_EQ(dlg.context(0).speedCode, 1);
    EXPECT_TRUE(WaitFor([&] { return playState() == 3; }, 1000));

    // To the start: frame 0, stopped.
    Command(CmdStop);
    EXPECT_EQ(playState(), 1);
    EXPECT_TRUE(WaitFor([&] { return ShownFrame(dlg) == 0; }));
    EXPECT_EQ(dlg.children().positionSlider->pos(), 0);
    EXPECT_EQ(displays_.committed.size(), 1u) << "still the first recording";
}
