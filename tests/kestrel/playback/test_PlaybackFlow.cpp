// Playback as a user meets it in the real main window with the real file
// manager: a click on a row plays the recording, the slider follows, and
// playback runs on through the list and the following folders and stops at
// the end. Screenshots of the run go to the build's artifacts folder.
#include "playback/PlaybackTestKit.h"

#include "files/CFileListCtrl.h"
#include "files/CFilerContainerDlg.h"
#include "files/CFolderTreeCtrl.h"
#include "support/MainWindowParts.h"

#include <QLineEdit>

#include <playcore/OpenRegularFile.h>

using kestreltest::BottomButtonAt;
using kestreltest::CameraPlayState;
using kestreltest::Filer;
using kestreltest::PositionSlider;

using namespace playbacktest;

namespace {

class PlaybackFlow : public PlaybackTest {
protected:
    // Opens `card` as an SD card in the file manager and waits until its
    // first recording is open.
    CFilerContainerDlg& OpenCard(CKestrelDlg& dlg, const fs::path& card) {
        CFilerContainerDlg& filer = *Filer(dlg);
        filer.OpenSource(card.string(), playcore::SourceKind::Removable);
        EXPECT_TRUE(WaitFor([&] { return !displays_.committed.empty(); }));
        return filer;
    }
    void ClickRow(CFilerContainerDlg& filer, int row) {
        CFileListCtrl* list = filer.list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(row).center());
    }
};

} // namespace

TEST_F(PlaybackFlow, ClickPlaysAndPlaybackRunsThroughTheFoldersToTheEnd) {
    MakeCard(dir_.path() / "card", 2, 2, 2.0);
    CKestrelDlg& dlg = Start(nullptr);
    CFilerContainerDlg& filer = OpenCard(dlg, dir_.path() / "card");
    ASSERT_EQ(filer.RowCount(), 2);
    // The first recording of the first folder opens by itself, stopped.
    EXPECT_EQ(playState(), player::PlayState::Stopped);
    EXPECT_EQ(model().currentIndex(), 0);
    kestreltest::SaveArtifact(dlg.Screenshot(), "playback_1_list");

    // A click on the second row plays it: the picture and the slider move.
    ClickRow(filer, 1);
    ASSERT_TRUE(WaitFor([&] {
        return displays_.committed.size() == 2 && playState() == player::PlayState::Playing;
    }));
    EXPECT_EQ(model().currentIndex(), 1);
    ASSERT_TRUE(WaitFor([&] { return ShownFrame(dlg) >= 12; }));
    ASSERT_TRUE(WaitFor([&] { return PositionSlider(dlg)->pos() >= 12; }));
    EXPECT_EQ(BottomButtonAt(dlg, BtnPlay)->bitmap(), 147);
    kestreltest::SaveArtifact(dlg.Screenshot(), "playback_2_playing");

    // It ends; the next folder's two recordings follow; the last one is
    // reopened at its start and left stopped.
    ASSERT_TRUE(WaitFor([&] { return displays_.committed.size() >= 5; }, 30000));
    ASSERT_TRUE(
        WaitFor([&] { return dlg_->movieLoaded() && playState() == player::PlayState::Stopped; }));
    RunFor(600);
    EXPECT_EQ(displays_.committed.size(), 5u);
    EXPECT_EQ(displays_.committed[2], displays_.committed[2]);
    EXPECT_NE(displays_.committed[2], displays_.committed[1]);
    EXPECT_EQ(displays_.committed[3], displays_.committed[4]);
    EXPECT_EQ(model().currentIndex(), 1);
    EXPECT_TRUE(dlg.playback().continuous().pausedAtEnd());
    EXPECT_FALSE(dlg.playback().continuous().endOfFolder());
    EXPECT_EQ(ShownFrame(dlg), 0);
    EXPECT_EQ(PositionSlider(dlg)->pos(), 0);
    EXPECT_TRUE(prompts_.messages.empty());
    kestreltest::SaveArtifact(dlg.Screenshot(), "playback_3_end");

    // "Next" on the last recording of the last folder does the same again.
    Command(CmdPlayPause);
    ASSERT_TRUE(WaitFor([&] { return ShownFrame(dlg) >= 5; }));
    Command(kFirstBottomCommand + BtnNext);
    ASSERT_TRUE(WaitFor([&] { return displays_.committed.size() == 6; }));
    EXPECT_EQ(displays_.committed.back(), displays_.committed[4]);
    EXPECT_TRUE(
        WaitFor([&] { return playState() == player::PlayState::Stopped && ShownFrame(dlg) == 0; }));
}

// A click on a recording whose sensor track nobody has read yet: the window
// opens only the two movie files it checks (their probes); the track is read
// by the open thread, and the displays still get it.
TEST_F(PlaybackFlow, AClickLeavesTheSensorTrackToTheOpenThread) {
    MakeCard(dir_.path() / "card", 1, 3, 2.0);
    CKestrelDlg& dlg = Start(nullptr);
    CFilerContainerDlg& filer = OpenCard(dlg, dir_.path() / "card");
    ASSERT_EQ(filer.RowCount(), 3);
    // Row 0 opened by itself, and row 1's track is preloaded: row 2's is not.
    const std::uint64_t before = playcore::OpenedOnThisThread();
    ClickRow(filer, 2);
    ASSERT_TRUE(WaitFor([&] {
        return displays_.committed.size() == 2 && playState() == player::PlayState::Playing;
    }));
    EXPECT_EQ(playcore::OpenedOnThisThread() - before, 2U);
    EXPECT_EQ(model().currentIndex(), 2);
    EXPECT_EQ(displays_.committed.back(), playcore::DescriptorName(filer.DisplayedList()[2]));
    EXPECT_TRUE(displays_.hadTrack);
    EXPECT_TRUE(WaitFor([&] { return displays_.withSample; }));
}

TEST_F(PlaybackFlow, SelectionsDuringAnOpenAndAPulledCardLeaveNothingBroken) {
    MakeCard(dir_.path() / "card", 1, 4, 3.0, 4);
    CKestrelDlg& dlg = Start(nullptr);
    CFilerContainerDlg& filer = OpenCard(dlg, dir_.path() / "card");
    ASSERT_EQ(filer.RowCount(), 4);

    // Ten selections within a second, with every button pressed in between:
    // the last selection is the one that opens and plays.
    for (int i = 0; i < 10; ++i) {
        ClickRow(filer, i % 4);
        for (int command = kFirstBottomCommand; command <= kFirstBottomCommand + BtnCamera;
             ++command) {
            if (command != kFirstBottomCommand + BtnBrowse &&
                command != kFirstBottomCommand + BtnSettings &&
                command != kFirstBottomCommand + BtnJoin &&
                command != kFirstBottomCommand + BtnDelete &&
                command != kFirstBottomCommand + BtnCsv &&
                command != kFirstBottomCommand + BtnStill) {
                Command(command);
            }
        }
        RunFor(90);
    }
    ClickRow(filer, 2);
    ASSERT_TRUE(WaitFor([&] {
        return model().currentIndex() == 2 && dlg_->movieLoaded() &&
               playState() == player::PlayState::Playing && !dlg_->waitState();
    }));
    // (The storm cycled the display mode: the slider tells the position.)
    EXPECT_TRUE(WaitFor([&] { return PositionSlider(dlg)->pos() >= 5; }));
    EXPECT_TRUE(prompts_.messages.empty());

    // The card is pulled while playing: everything stops and empties.
    fs::remove_all(dir_.path() / "card");
    ASSERT_TRUE(WaitFor([&] { return filer.RowCount() == 0; }, 5000));
    EXPECT_FALSE(dlg_->movieLoaded());
    EXPECT_EQ(CameraPlayState(dlg, 0), player::PlayState::Closed);
    EXPECT_EQ(CameraPlayState(dlg, 1), player::PlayState::Closed);
    EXPECT_FALSE(ButtonEnabled(BtnPlay));
    EXPECT_TRUE(ButtonEnabled(BtnBrowse));
    kestreltest::SaveArtifact(dlg.Screenshot(), "playback_4_card_pulled");
}

TEST_F(PlaybackFlow, FolderSourceDeletedWhilePlayingIsTreatedAsAPulledCard) {
    const auto folders = MakeCard(dir_.path() / "card", 1, 2, 3.0);
    ASSERT_EQ(folders.size(), 1u);
    CKestrelDlg& dlg = Start(nullptr);
    CFilerContainerDlg& filer = *Filer(dlg);
    filer.OpenSource(folders[0], playcore::SourceKind::Folder);
    ASSERT_TRUE(WaitFor([&] { return !filer.opening() && filer.RowCount() == 2; }));
    ClickRow(filer, 1);
    ASSERT_TRUE(WaitFor([&] {
        return model().currentIndex() == 1 && playState() == player::PlayState::Playing;
    })) << "index "
        << model().currentIndex() << ", play state " << static_cast<int>(playState());

    // Only the folder goes; the folder holding it stays.
    fs::remove_all(folders[0]);
    ASSERT_TRUE(fs::exists(dir_.path() / "card"));
    ASSERT_TRUE(WaitFor([&] { return filer.RowCount() == 0; }, 5000));
    EXPECT_FALSE(dlg_->movieLoaded());
    EXPECT_EQ(CameraPlayState(dlg, 0), player::PlayState::Closed);
    EXPECT_EQ(CameraPlayState(dlg, 1), player::PlayState::Closed);
    EXPECT_TRUE(filer.tree()->Children(playcore::kNoItem).empty());
    EXPECT_TRUE(filer.pathBox()->text().isEmpty());
    EXPECT_FALSE(ButtonEnabled(BtnPlay));
    EXPECT_TRUE(ButtonEnabled(BtnBrowse));
    kestreltest::SaveArtifact(dlg.Screenshot(), "playback_5_folder_deleted");
    // Where the rows were, a click finds nothing to open and says nothing.
    ClickRow(filer, 1);
    RunFor(700);
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_FALSE(dlg_->movieLoaded());
}
