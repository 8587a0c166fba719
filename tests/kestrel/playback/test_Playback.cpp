// Playback in the real main window on generated recordings whose frames carry
// their frame code: opening, the transport, continuous playback through the
// list and the folders, the near-end guard, the camera switch and the
// file-tool frame. What is checked is what the views draw.
#include "playback/PlaybackTestKit.h"

#include "panels/CGoogleMapDlgWrap.h"
#include "panels/CInfoDlg.h"
#include "playback/PlaybackRules.h"
#include "skin/CSkinProgressBarCtrl.h"
#include "support/MainWindowParts.h"
#include "tools/FileToolFrame.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

using kestreltest::BottomButtonAt;
using kestreltest::CameraPlayState;
using kestreltest::CameraSpeedCode;
using kestreltest::InfoPanel;
using kestreltest::PositionSlider;
using kestreltest::ProgressBar;
using kestreltest::ShownCamera;
using kestreltest::View;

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
    EXPECT_TRUE(dlg_->movieLoaded());
    EXPECT_EQ(playState(), player::PlayState::Stopped);
    EXPECT_TRUE(WaitFor([&] { return ShownFrame(dlg) == 0; }));
    RunFor(300);
    EXPECT_EQ(ShownFrame(dlg), 0);
    EXPECT_EQ(displays_.committed.front(), list.At(0).mainName);
    EXPECT_TRUE(displays_.hadTrack);
    EXPECT_EQ(PositionSlider(dlg)->maximum(), dlg.ops().GetFrameCount(dlg.context(0)));
    EXPECT_EQ(list.At(0).resolutionCode, 0); // a 72-line rear picture
    EXPECT_FALSE(ButtonEnabled(BtnStart));
    EXPECT_TRUE(ButtonEnabled(BtnPlay));

    // Play: the frame code and the slider advance; the button turns to pause.
    Command(CmdPlayPause);
    EXPECT_EQ(playState(), player::PlayState::Playing);
    EXPECT_EQ(BottomButtonAt(dlg, BtnPlay)->bitmap(), 147);
    ASSERT_TRUE(WaitFor([&] { return ShownFrame(dlg) >= 15; }));
    EXPECT_TRUE(WaitFor([&] { return PositionSlider(dlg)->pos() >= 10; }));
    EXPECT_TRUE(displays_.withSample);

    // Pause holds the picture.
    Command(CmdPlayPause);
    EXPECT_EQ(playState(), player::PlayState::Paused);
    RunFor(150);
    const int held = ShownFrame(dlg);
    RunFor(400);
    EXPECT_EQ(ShownFrame(dlg), held);
    EXPECT_EQ(BottomButtonAt(dlg, BtnPlay)->bitmap(), 148);
    // The map page's status follows: its pause mark, none while playing.
    EXPECT_EQ(dlg.map()->playStateText(), QStringLiteral("pause"));

    // Faster and slower while playing change the code of both contexts and the label.
    Command(CmdPlayPause);
    EXPECT_EQ(dlg.map()->playStateText(), QString());
    Command(CmdFast);
    EXPECT_EQ(CameraSpeedCode(dlg, 0), 2);
    EXPECT_EQ(CameraSpeedCode(dlg, 1), 2);
    EXPECT_EQ(InfoPanel(dlg)->caption(), QStringLiteral("再生速度x2.0"));
    Command(CmdSlow);
    Command(CmdSlow);
    EXPECT_EQ(CameraSpeedCode(dlg, 0), -2);
    EXPECT_EQ(InfoPanel(dlg)->caption(), QStringLiteral("再生速度x0.5"));
    // Pausing from another speed returns to normal speed first, 100 ms later.
    Command(CmdPlayPause);
    EXPECT_EQ(CameraSpeedCode(dlg, 0), 1);
    EXPECT_TRUE(WaitFor([&] { return playState() == player::PlayState::Paused; }, 1000));

    // To the start: frame 0, stopped.
    Command(CmdStop);
    EXPECT_EQ(playState(), player::PlayState::Stopped);
    EXPECT_TRUE(WaitFor([&] { return ShownFrame(dlg) == 0; }));
    EXPECT_EQ(PositionSlider(dlg)->pos(), 0);
    EXPECT_EQ(dlg.map()->playStateText(), QStringLiteral("stop"));
    EXPECT_EQ(displays_.committed.size(), 1u) << "still the first recording";
}

TEST_F(Playback, BadFilesFailWithTheMessageAndTheNextSelectionWorks) {
    const fs::path d = dir_.path() / "files";
    fs::create_directories(d);
    const std::string good = MakeMovie(d / "good_M.MP4", synth::Camera::Main, 3.0);
    const std::string rear = MakeMovie(d / "rear_R.MP4", synth::Camera::Rear, 3.0);
    const std::string noGps = MakeMovie(d / "nogps_M.MP4", synth::Camera::Main, 3.0, false);
    // Zero bytes, not a movie, cut short, and a file that vanishes after listing.
    std::ofstream(d / "zero_M.MP4").close();
    std::ofstream(d / "text_M.MP4") << "this is not a movie at all, only words";
    fs::copy_file(good, d / "cut_M.MP4");
    fs::resize_file(d / "cut_M.MP4", fs::file_size(good) / 3);
    fs::copy_file(good, d / "gone_M.MP4");

    FolderList& list = MakeList({});
    list.SetRows({Recording(d / "zero_M.MP4", ""), Recording(good, ""),
                  Recording(d / "text_M.MP4", ""), Recording(d / "cut_M.MP4", ""),
                  Recording((d / "gone_M.MP4").string(), ""), Recording("", rear),
                  Recording(noGps, "")});
    CKestrelDlg& dlg = Start(&list);

    const QString failure = QStringLiteral("ERROR: ") + dlg.ui().Text(99);
    for (int row : {0, 2, 3, 4}) {
        if (row == 4) {
            fs::remove(d / "gone_M.MP4");
        }
        prompts_.messages.clear();
        SendAppMessage(&dlg, UM_LIST_CLICK, 1, row);
        ASSERT_TRUE(WaitFor([&] { return !prompts_.messages.empty(); })) << row;
        EXPECT_EQ(prompts_.messages.front(), failure) << row;
        EXPECT_FALSE(dlg_->movieLoaded()) << row;
        EXPECT_TRUE(WaitFor([&] {
            return !dlg_->waitState() && dlg.playback().opening().OpensAllowed();
        })) << row;
        // The next selection opens and plays.
        ASSERT_TRUE(OpenRow(1, true)) << row;
        EXPECT_TRUE(WaitFor([&] { return ShownFrame(dlg) >= 3; })) << row;
    }

    // A recording with only its rear file plays on the rear camera.
    ASSERT_TRUE(OpenRow(5, true));
    EXPECT_EQ(ShownCamera(dlg), 1);
    EXPECT_TRUE(WaitFor([&] { return ShownFrame(dlg) >= 3; }));
    EXPECT_FALSE(ButtonEnabled(BtnCamera));
    // A main file without "gps0" plays with empty displays.
    ASSERT_TRUE(OpenRow(6, true));
    EXPECT_EQ(ShownCamera(dlg), 0);
    EXPECT_TRUE(WaitFor([&] { return ShownFrame(dlg) >= 3; }));
    EXPECT_TRUE(WaitFor([&] { return PositionSlider(dlg)->pos() >= 3; }));
    EXPECT_FALSE(displays_.withSample);
    EXPECT_EQ(prompts_.messages.size(), 1u);
}

TEST_F(Playback, ContinuousPlaybackSkipsABrokenRecording) {
    const fs::path d = dir_.path() / "files";
    fs::create_directories(d);
    const std::string a = MakeMovie(d / "a_M.MP4", synth::Camera::Main, 1.6);
    const std::string c = MakeMovie(d / "c_M.MP4", synth::Camera::Main, 1.6);
    std::ofstream(d / "b_M.MP4") << "broken";
    FolderList& list = MakeList({});
    list.SetRows({Recording(a, ""), Recording((d / "b_M.MP4").string(), ""), Recording(c, "")});
    Start(&list);
    ASSERT_TRUE(OpenRow(0, true));
    ASSERT_TRUE(WaitFor([&] { return displays_.committed.size() >= 2; }, 20000));
    EXPECT_EQ(displays_.committed[1], "c_M.MP4");
    EXPECT_EQ(model().currentIndex(), 2);
    EXPECT_TRUE(WaitFor([&] { return playState() == player::PlayState::Playing; }));
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(Playback, CameraSwitchContinuesWithinTheNewMoviesMargin) {
    const fs::path d = dir_.path() / "files";
    fs::create_directories(d);
    // 1040 main frames and 900 rear frames at 29.1 frames per second.
    const std::string m = MakeMovie(d / "long_M.MP4", synth::Camera::Main, 1040 / 29.1);
    const std::string r = MakeMovie(d / "long_R.MP4", synth::Camera::Rear, 900 / 29.1);
    FolderList& list = MakeList({});
    list.SetRows({Recording(m, r)});
    CKestrelDlg& dlg = Start(&list);
    ASSERT_TRUE(OpenRow(0));
    // Positions count frames of the whole-millisecond frame period; the
    // picture at position k is the movie's frame at k x 34 ms.
    const float period = dlg.ops().GetFramePeriod(dlg.context(0));
    auto OnScreen = [period](std::int64_t k) {
        return static_cast<int>(static_cast<double>(k) * period / (1000.0 / 29.1) + 1e-9);
    };
    const std::int64_t rearFrames = dlg.ops().GetFrameCount(dlg.context(1));
    ASSERT_GE(rearFrames, 900);
    ASSERT_LT(rearFrames, 1000);
    EXPECT_TRUE(ButtonEnabled(BtnCamera));

    // Stopped: the rear camera shows its frame 0 whatever the position was.
    dlg.ops().SeekToFrame(dlg.context(0), 500);
    Command(CmdCameraSwitch);
    EXPECT_EQ(ShownCamera(dlg), 1);
    EXPECT_TRUE(WaitFor([&] { return ShownFrame(dlg) == 0; }));
    EXPECT_EQ(playState(), player::PlayState::Stopped);
    RunFor(600); // the switch's wait for the new camera's picture
    Command(CmdCameraSwitch);
    EXPECT_EQ(ShownCamera(dlg), 0);
    RunFor(600);

    // Paused at frame 1000: the rear camera continues 2 * 20 frames before its end.
    const int target = static_cast<int>(rearFrames) - 40;
    Command(CmdPlayPause);
    Command(CmdPlayPause);
    ASSERT_EQ(playState(), player::PlayState::Paused);
    dlg.playback().transport().FrameSeek(2, 1000);
    ASSERT_TRUE(WaitFor([&] { return ShownFrame(dlg) == OnScreen(1000); }));
    Command(CmdCameraSwitch);
    EXPECT_TRUE(WaitFor([&] { return ShownFrame(dlg) == OnScreen(target); })) << ShownFrame(dlg);
    EXPECT_EQ(CameraPlayState(dlg, 1), player::PlayState::Paused);
    RunFor(600);

    // Playing: the new camera plays on from there and the old one pauses.
    Command(CmdCameraSwitch); // back to the main camera, at the same frame
    RunFor(600);
    Command(CmdPlayPause);
    ASSERT_EQ(playState(), player::PlayState::Playing);
    Command(CmdCameraSwitch);
    EXPECT_EQ(CameraPlayState(dlg, 1), player::PlayState::Playing);
    EXPECT_EQ(CameraPlayState(dlg, 0), player::PlayState::Paused);
    EXPECT_TRUE(WaitFor([&] {
        const int f = ShownFrame(dlg);
        return f >= OnScreen(target) && f < OnScreen(target) + 20;
    }));
}

TEST_F(Playback, NearTheEndTheGuardedCommandsAreRefused) {
    const fs::path d = dir_.path() / "files";
    fs::create_directories(d);
    FolderList& list = MakeList({});
    list.SetRows({Recording(MakeMovie(d / "a_M.MP4", synth::Camera::Main, 3.0), ""),
                  Recording(MakeMovie(d / "b_M.MP4", synth::Camera::Main, 3.0), "")});
    CKestrelDlg& dlg = Start(&list);
    ASSERT_TRUE(OpenRow(0, true));
    ASSERT_TRUE(WaitFor([&] { return dlg.playback().positionFeed().guardDisabled(); }, 8000));
    EXPECT_FALSE(PositionSlider(dlg)->sliderEnabled());
    EXPECT_FALSE(ButtonEnabled(BtnPlay));
    const int mode = View(dlg, 0)->displayMode();
    Command(CmdFast);
    Command(CmdDisplayMode);
    Command(CmdPlayPause);
    EXPECT_EQ(CameraSpeedCode(dlg, 0), 1);
    EXPECT_EQ(View(dlg, 0)->displayMode(), mode);
    // The movie ends on its own and the next one opens with the guard released.
    ASSERT_TRUE(WaitFor([&] { return displays_.committed.size() == 2; }));
    EXPECT_TRUE(WaitFor([&] {
        return playState() == player::PlayState::Playing &&
               !dlg.playback().positionFeed().guardDisabled();
    }));
    EXPECT_TRUE(PositionSlider(dlg)->sliderEnabled());
}

TEST(PlaybackRules, EndMarginSeekArrivalAndSwitchTarget) {
    EXPECT_EQ(EndMargin(34.364262f, 1), 20);
    EXPECT_EQ(EndMargin(0.0f, 1), 20);
    EXPECT_EQ(EndMargin(34.364262f, 2), 40);
    EXPECT_EQ(EndMargin(34.364262f, 4), 80);
    EXPECT_EQ(EndMargin(40.0f, 1), 17);
    EXPECT_TRUE(WithinEndMargin(1780, 1800, 34.364262f, 1));
    EXPECT_FALSE(WithinEndMargin(1779, 1800, 34.364262f, 1));
    EXPECT_FALSE(WithinEndMargin(5, 0, 34.364262f, 1));
    // A target at 900 of 1800 frames: arrived strictly between 799 and 1001.
    EXPECT_FALSE(NearSeekTarget(799, 900, 1800));
    EXPECT_TRUE(NearSeekTarget(800, 900, 1800));
    EXPECT_TRUE(NearSeekTarget(1000, 900, 1800));
    EXPECT_FALSE(NearSeekTarget(1001, 900, 1800));
    EXPECT_EQ(CameraSwitchTarget(1000, 900, 20), 860);
    EXPECT_EQ(CameraSwitchTarget(300, 900, 20), 300);
    const int cycle[] = {1, 3, 2, 4, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(NextDisplayMode(cycle[i], true), cycle[i + 1]);
    }
    EXPECT_EQ(NextDisplayMode(5, true), 1);
    EXPECT_EQ(NextDisplayMode(1, false), 2);
    EXPECT_EQ(SpeedLabel(-4), QStringLiteral("再生速度x0.25"));
    EXPECT_EQ(SpeedLabel(1), QStringLiteral("再生速度x1.0"));
    EXPECT_EQ(SpeedLabel(3), QString());
}

TEST(PlaybackRules, ButtonStatesByPlayStateAndSource) {
    auto on = [](const ButtonInputs& in) {
        std::string s;
        for (bool b : ComputeButtonStates(in)) {
            s += b ? '1' : '0';
        }
        return s;
    };
    ButtonInputs base;
    base.listCount = 3;
    base.current = 1;
    base.movieOpen = true;
    base.mainValid = base.rearValid = true;
    base.shownDisplayMode = 2;
    struct Case {
        const char* name;
        std::function<void(ButtonInputs&)> change;
        const char* expected; // buttons 0..17
    };
    const Case cases[] = {
        {"empty list", [](ButtonInputs& i) { i.listCount = 0; }, "000000000000010100"},
        {"empty list, csv", [](ButtonInputs& i) { i.listCount = 0, i.csvAvailable = true; },
         "000000000000010110"},
        {"stopped", [](ButtonInputs& i) { i.playState = player::PlayState::Stopped; },
         "011001111110111101"},
        {"paused", [](ButtonInputs& i) { i.playState = player::PlayState::Paused; },
         "111001111110111101"},
        {"closed",
         [](ButtonInputs& i) { i.playState = player::PlayState::Closed, i.movieOpen = false; },
         "010001010110111101"},
        {"playing", [](ButtonInputs& i) { i.playState = player::PlayState::Playing; },
         "111111111110111101"},
        {"playing x4 on the last row",
         [](ButtonInputs& i) {
             i.playState = player::PlayState::Playing, i.speedCode = 4, i.current = 2;
         },
         "111100111110111101"},
        {"playing x0.5 on the first row",
         [](ButtonInputs& i) {
             i.playState = player::PlayState::Playing, i.speedCode = -2, i.current = 0;
         },
         "101011111110111101"},
        {"rear shown",
         [](ButtonInputs& i) {
             i.playState = player::PlayState::Stopped, i.mainShown = false, i.shownDisplayMode = 5;
         },
         "011001111001111101"},
        {"no OpenGL, folder",
         [](ButtonInputs& i) {
             i.playState = player::PlayState::Stopped, i.glAvailable = false, i.joinForm = false;
         },
         "011001101000111101"},
        {"single files, one row",
         [](ButtonInputs& i) {
             i.playState = player::PlayState::Stopped, i.sourceKind = playcore::SourceKind::File,
             i.listCount = 1, i.current = 0;
         },
         "001000111110110101"},
        {"sphere, large layout",
         [](ButtonInputs& i) {
             i.playState = player::PlayState::Stopped, i.shownDisplayMode = 3,
             i.smallLayout = false;
         },
         "011001111110111101"},
        {"split, large layout",
         [](ButtonInputs& i) { i.playState = player::PlayState::Stopped, i.smallLayout = false; },
         "011001111110011101"},
        {"main only",
         [](ButtonInputs& i) { i.playState = player::PlayState::Stopped, i.rearValid = false; },
         "011001111110111100"},
    };
    for (const Case& c : cases) {
        ButtonInputs in = base;
        c.change(in);
        EXPECT_EQ(on(in), c.expected) << c.name;
    }
}

TEST_F(Playback, FileToolFrameProgressCancelAndCompletion) {
    EXPECT_EQ(ProgressPercent(3, 0), 100);
    EXPECT_EQ(ProgressPercent(3, -1), 100);
    EXPECT_EQ(ProgressPercent(1, 3), 33);
    EXPECT_EQ(ProgressPercent(3, 3), 100);

    const fs::path d = dir_.path() / "files";
    fs::create_directories(d);
    FolderList& list = MakeList({});
    list.SetRows({Recording(MakeMovie(d / "a_M.MP4", synth::Camera::Main, 3.0), "")});
    CKestrelDlg& dlg = Start(&list);
    ASSERT_TRUE(OpenRow(0));
    FileToolFrame& tools = dlg.tools();

    // A tool that reports progress and runs until it is cancelled by "先頭".
    std::atomic<int> steps{0};
    ASSERT_TRUE(tools.StartTool([&](ToolJob& job) {
        while (!job.Cancelled()) {
            job.ReportProgress(++steps, 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }));
    EXPECT_FALSE(tools.StartTool([](ToolJob&) {})) << "one tool at a time";
    EXPECT_TRUE(ProgressBar(dlg)->isVisible());
    // The wait cursor for as long as the tool runs.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Every control is disabled but "先頭", which cancels the tool.
    EXPECT_TRUE(ButtonEnabled(BtnStart));
    EXPECT_FALSE(ButtonEnabled(BtnPlay));
    EXPECT_FALSE(PositionSlider(dlg)->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return tools.percent() > 0; }));
    kestreltest::SaveArtifact(dlg.Screenshot(), "playback_tool_progress");
    BottomButtonAt(dlg, BtnStart)->click();
    EXPECT_FALSE(tools.running());
    EXPECT_FALSE(tools.job().running());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return !ProgressBar(dlg)->isVisible(); }));
    EXPECT_TRUE(prompts_.messages.empty()) << "no completion message after a cancel";
    // The tool's end reopens the current recording.
    EXPECT_TRUE(WaitFor([&] { return displays_.committed.size() == 2; }));
    EXPECT_TRUE(PositionSlider(dlg)->isEnabled());

    // A tool that finishes and says so: the completion message.
    ASSERT_TRUE(tools.StartTool([](ToolJob& job) {
        job.ReportProgress(1, 1);
        job.SetSucceeded();
    }));
    ASSERT_TRUE(WaitFor([&] { return !prompts_.messages.empty(); }));
    EXPECT_EQ(prompts_.messages.front(),
              dlg.ui().Text(49) + QStringLiteral(": ") + dlg.ui().Text(48));
    EXPECT_EQ(tools.percent(), 100);
    EXPECT_TRUE(WaitFor([&] { return ButtonEnabled(BtnPlay); }));
}
