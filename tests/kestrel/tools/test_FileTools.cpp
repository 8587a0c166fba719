// The file tools as the user meets them in the main window, on a generated
// card: the folder prompt answered by typing the folder, the selection dialog
// ticked with the mouse, progress and the completion notice; the outputs are
// checked on disk (the CSV against the command line's, the joined pair as one
// recording, deleted files in the trash with their trash info, snapshots).
#include "FileToolsFixture.h"

#include "files/CFileListCtrl.h"
#include "support/MainWindowParts.h"
#include "views/CMovieStatic.h"

#include <playcore/FolderScan.h>
#include <player/PlayerOps.h>

#include <QImageReader>

#include <cstdlib>

using kestreltest::Filer;
using kestreltest::ShownCamera;
using kestreltest::View;

using namespace kestrel;
using namespace filetoolsfix;

TEST_F(FileToolsInWindow, CsvFromTheWindowEqualsTheCommandLine) {
    auto dlg = Start();
    dlg->playback().commands().SetCsvAvailable(true); // as for a card
    dlg->playback().RefreshButtons();
    AnswerFolderPrompt(Out());
    Click(*dlg, BtnCsv);
    ASSERT_TRUE(ToolEnded(*dlg));
    EXPECT_TRUE(prompts_.Saw(dlg->ui().Text(48)));
    const std::vector<fs::path> written = FilesIn(Out());
    ASSERT_EQ(written.size(), 1U);
    EXPECT_EQ(playcore::ReadSetting(dir_.path(), "FOLDERPATH", "CSV_FOLDER"), Out().string());

    const fs::path peer = dir_ / "peer";
    fs::create_directories(peer);
    const std::string command = std::string(BRIVONA_BUILD_DIR) +
                                "/bin/brivona-tool csv --kind folder --yes '" + Folder().string() +
                                "' '" + peer.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<fs::path> peerFiles = FilesIn(peer);
    ASSERT_EQ(peerFiles.size(), 1U);
    EXPECT_EQ(written[0].filename(), peerFiles[0].filename());
    EXPECT_EQ(ReadAll(written[0]), ReadAll(peerFiles[0]));
}

TEST_F(FileToolsInWindow, JoinWritesOneRecordingAndAsksBeforeReplacingIt) {
    auto dlg = Start();
    dlg->playback().commands().SetJoinForm(1); // the join form of a card source
    AnswerFolderPrompt(Out());
    AnswerSelection({}, true);
    Click(*dlg, BtnJoin);
    ASSERT_TRUE(ToolEnded(*dlg));
    EXPECT_TRUE(prompts_.Saw(dlg->ui().Text(48))) << prompts_.messages.size();

    const std::vector<fs::path> outputs = FilesIn(Out());
    ASSERT_EQ(outputs.size(), 2U);
    const std::string firstMain = FilesIn(Folder()).front().filename().string();
    EXPECT_EQ(outputs[0].filename().string(), "JB03_" + firstMain);
    // The joined pair is listed as one recording again.
    playcore::RecordingList listed;
    playcore::SerialCounter serials;
    playcore::DescriptorCounters counters(serials);
    playcore::ScanFlat(Out().string(), listed, counters);
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_FALSE(listed[0].rearPath.empty());
    EXPECT_EQ(playcore::ReadSetting(dir_.path(), "FOLDERPATH", "CONNECT_FOLDER"), Out().string());

    // Again into the same folder: the question; Cancel leaves the files alone.
    const auto before = fs::last_write_time(outputs[0]);
    prompts_.messages.clear();
    prompts_.answer = IDCANCEL;
    AnswerFolderPrompt(Out());
    AnswerSelection({}, true);
    Click(*dlg, BtnJoin);
    EXPECT_TRUE(WaitFor([&] { return prompts_.Saw(dlg->ui().Text(183)); }, 10000));
    EXPECT_FALSE(dlg->toolRunning());
    EXPECT_EQ(fs::last_write_time(outputs[0]), before);
    EXPECT_EQ(FilesIn(Out()).size(), 2U);
}

TEST_F(FileToolsInWindow, DeleteMovesTheChosenRecordingsToTheTrashAndReloads) {
    auto dlg = Start();
    const std::vector<fs::path> before = FilesIn(Folder());
    ASSERT_EQ(before.size(), 6U);

    AnswerSelection({0, 2});
    Click(*dlg, BtnDelete);
    ASSERT_TRUE(ToolEnded(*dlg));
    EXPECT_TRUE(WaitFor([&] { return Filer(*dlg)->RowCount() == 1; }));
    EXPECT_TRUE(prompts_.Saw(dlg->ui().Text(48)));

    const std::vector<fs::path> left = FilesIn(Folder());
    ASSERT_EQ(left.size(), 2U);
    EXPECT_EQ(left[0].filename(), before[2].filename());
    // In the trash with the information a desktop needs to put them back.
    const fs::path trash = dir_ / "data" / "Trash";
    EXPECT_EQ(FilesIn(trash / "files").size(), 4U);
    const std::vector<fs::path> infos = FilesIn(trash / "info");
    ASSERT_EQ(infos.size(), 4U);
    EXPECT_NE(ReadAll(infos[0]).find("Path=" + Folder().string()), std::string::npos);
}

TEST_F(FileToolsInWindow, SnapshotNamesBothCamerasAfterTheRecordingAndFrame) {
    auto dlg = Start();
    CFilerContainerDlg* filer = Filer(*dlg);
    CFileListCtrl* list = filer->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(1).center());
    ASSERT_TRUE(WaitFor([&] { return dlg->movieLoaded(); }));
    // The main camera's whole circle (display mode 2, reached with the
    // menu's display mode command) keeps its frame code legible.
    for (int i = 0; i < 4 && View(*dlg, 0)->displayMode() != 2; ++i) {
        dlg->OnCommand(38009);
    }
    ASSERT_EQ(View(*dlg, 0)->displayMode(), 2);
    // Some way into the movie, so the frame is not just the first one: the
    // picture on screen, which on a loaded machine stands behind the clock.
    PlaybackCoordinator& pc = dlg->playback();
    ASSERT_TRUE(WaitFor([&] { return player::ShownFrame(pc.context(0)) >= 10; }, 10000));
    const playcore::RecordingDescriptor rec = *filer->DisplayedAt(1);
    CMovieStatic* views[2] = {View(*dlg, 0), View(*dlg, 1)};
    const QRect placed[2] = {views[0]->videoWindow()->geometry(),
                             views[1]->videoWindow()->geometry()};
    AnswerFolderPrompt(Out());
    Click(*dlg, BtnStill);
    const std::int64_t rearFrame = pc.ops().GetPosition(pc.context(1));
    EXPECT_TRUE(prompts_.Saw(dlg->ui().Text(48)));
    const std::string stem = rec.mainName.substr(0, rec.mainName.find('.'));
    const std::vector<fs::path> shots = FilesIn(Out());
    ASSERT_EQ(shots.size(), 2U);
    char tail[32];
    std::snprintf(tail, sizeof tail, "-%03d_", rec.serial);
    EXPECT_EQ(shots[0].filename().string().rfind("out-" + stem + tail, 0), 0U);
    EXPECT_EQ(shots[0].filename().string().substr(shots[0].filename().string().size() - 6),
              "_M.jpg");
    EXPECT_EQ(shots[1].filename().string().substr(shots[1].filename().string().size() - 6),
              "_R.jpg");
    // The pictures are the frames on screen, read back from the generator's
    // frame code: the main camera's is the frame its name carries; the rear
    // camera's player (the one window shows one camera; the other is not
    // played meanwhile) gives the picture of its own current frame.
    const std::string shotName = shots[0].filename().string();
    const int named = std::stoi(shotName.substr(shotName.size() - 12, 6));
    EXPECT_GE(named, 10);
    const int expected[2] = {named, static_cast<int>(rearFrame)};
    // At the capture sizes: the round frame 960 x 720, the flat rear
    // picture at the movie's own 64 x 36, whatever the views' sizes.
    const QSize captured[2] = {QSize(960, 720), QSize(64, 36)};
    for (int camera = 0; camera < 2; ++camera) {
        QImageReader reader(QString::fromStdString(shots[static_cast<size_t>(camera)].string()));
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_EQ(reader.size(), captured[camera]);
        // The window is as it was.
        EXPECT_EQ(views[camera]->videoWindow()->geometry(), placed[camera]);
        const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        const int shown = synth::ReadFrameIndex(image.constBits(), image.width(), image.height(),
                                                static_cast<int>(image.bytesPerLine()));
        EXPECT_EQ(shown, expected[camera]) << shots[static_cast<size_t>(camera)];
    }
    EXPECT_EQ(playcore::ReadSetting(dir_.path(), "FOLDERPATH", "SNAPSHOT_FOLDER"), Out().string());

    // The rear camera's view, parked while the main camera is shown, shows
    // its picture again once it is switched to.
    Click(*dlg, BtnCamera);
    ASSERT_TRUE(WaitFor([&] { return ShownCamera(*dlg) == 1; }));
    EXPECT_TRUE(views[1]->videoWindow()->isVisible());
}

// The sphere and the panorama are saved at their capture sizes, drawn for
// those proportions; a snapshot leaves the view on screen as it found it.
TEST_F(FileToolsInWindow, SnapshotCaptureSizesFollowTheViewTypeAndLeaveTheViewAsItWas) {
    auto dlg = Start();
    CFilerContainerDlg* filer = Filer(*dlg);
    CFileListCtrl* list = filer->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(1).center());
    PlaybackCoordinator& pc = dlg->playback();
    ASSERT_TRUE(WaitFor([&] { return dlg->movieLoaded(); }));
    ASSERT_TRUE(WaitFor([&] { return player::ShownFrame(pc.context(0)) >= 5; }, 10000));
    CMovieStatic* view = View(*dlg, 0);
    auto snapshot = [&](const fs::path& folder) {
        fs::create_directories(folder);
        AnswerFolderPrompt(folder);
        Click(*dlg, BtnStill);
        EXPECT_TRUE(WaitFor([&] { return FilesIn(folder).size() == 2; }));
        return FilesIn(folder);
    };
    struct Case {
        int mode;
        QSize size;
    };
    for (const Case c : {Case{3, QSize(1280, 720)}, Case{4, QSize(2469, 720)}}) {
        SCOPED_TRACE(c.mode);
        for (int i = 0; i < 4 && view->displayMode() != c.mode; ++i) {
            Click(*dlg, BtnDisplayMode);
        }
        ASSERT_EQ(view->displayMode(), c.mode);
        const fs::path folder = Out() / std::to_string(c.mode);
        const std::vector<fs::path> shots = snapshot(folder / "first");
        ASSERT_EQ(shots.size(), 2U);
        QImageReader reader(QString::fromStdString(shots[0].string()));
        EXPECT_EQ(reader.size(), c.size);
        kestreltest::SaveArtifact(reader.read(), QStringLiteral("snapshot_mode_%1").arg(c.mode));

        // Paused by the first one: another snapshot changes nothing on screen.
        const QRect geometry = view->videoWindow()->geometry();
        const QImage before = view->grab().toImage();
        snapshot(folder / "again");
        EXPECT_EQ(view->videoWindow()->geometry(), geometry);
        EXPECT_EQ(view->grab().toImage(), before);
    }
}
