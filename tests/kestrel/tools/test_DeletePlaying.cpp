// Deleting the recording that is open: the one playing, the last one of its
// folder and the only one of a card. The list reads the folder again, what
// is left opens and plays when the user picks it, and the files go to the
// user's trash even when the data folder that holds it does not exist yet.
#include "FileToolsFixture.h"

#include "files/CFileListCtrl.h"
#include "support/MainWindowParts.h"

using kestreltest::BottomButtonAt;
using kestreltest::CameraPlayState;
using kestreltest::Filer;

using namespace kestrel;
using namespace filetoolsfix;

namespace {

constexpr player::PlayState kPlaying = player::PlayState::Playing;

class DeletePlaying : public FileToolsInWindow {
protected:
    void SetUp() override {
        FileToolsInWindow::SetUp();
        // A data folder that is not there yet, as on a fresh account.
        fresh_ = dir_ / "fresh" / "share";
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(fresh_.string()));
    }

    void ClickRow(CKestrelDlg& dlg, int row) {
        CFileListCtrl* list = Filer(dlg)->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(row).center());
    }
    void PlayRow(CKestrelDlg& dlg, int row) {
        ClickRow(dlg, row);
        ASSERT_TRUE(WaitFor([&] {
            return dlg.playbackModel().currentIndex() == row && dlg.movieLoaded() &&
                   !dlg.waitState();
        }));
        if (CameraPlayState(dlg, 0) != kPlaying) {
            Click(dlg, BtnPlay);
        }
        ASSERT_TRUE(WaitFor([&] { return CameraPlayState(dlg, 0) == kPlaying; }));
    }
    void DeleteRow(CKestrelDlg& dlg, int row, int rowsAfter) {
        AnswerSelection({row});
        Click(dlg, BtnDelete);
        ASSERT_TRUE(ToolEnded(dlg));
        ASSERT_TRUE(
            WaitFor([&] { return Filer(dlg)->RowCount() == rowsAfter && !dlg.waitState(); }));
    }
    // Every file that left the folder is in the user's trash, none in the
    // start folder.
    void ExpectTrashed(std::size_t files) {
        EXPECT_EQ(FilesIn(fresh_ / "Trash" / "files").size(), files);
        EXPECT_EQ(FilesIn(fresh_ / "Trash" / "info").size(), files);
        EXPECT_FALSE(fs::exists(dir_ / "files"));
        EXPECT_FALSE(fs::exists(dir_ / "info"));
    }

    fs::path fresh_;
};

} // namespace

TEST_F(DeletePlaying, ThePlayingAndThenTheLastRecordingGoAndTheRestStillPlays) {
    auto dlg = Start();
    // The middle recording, playing.
    PlayRow(*dlg, 1);
    DeleteRow(*dlg, 1, 2);
    ExpectTrashed(2);
    // The first row, highlighted by the reload, is the one now open.
    EXPECT_TRUE(
        WaitFor([&] { return dlg->playbackModel().currentIndex() == 0 && dlg->movieLoaded(); }));
    // What was the third is now the second row: a click opens and plays it.
    PlayRow(*dlg, 1);

    // The last recording of the folder, playing.
    DeleteRow(*dlg, 1, 1);
    ExpectTrashed(4);
    PlayRow(*dlg, 0);
    EXPECT_TRUE(BottomButtonAt(*dlg, BtnPlay)->isEnabled());
}

TEST_F(DeletePlaying, TheOnlyRecordingOfACardLeavesAnEmptyListThatStillWorks) {
    const fs::path card = dir_ / "ONE";
    WriteCard(card, 1, 2.0);
    source_ = FilesIn(card).front();
    auto dlg = Start(1);
    PlayRow(*dlg, 0);
    DeleteRow(*dlg, 0, 0);
    ExpectTrashed(2);
    EXPECT_FALSE(dlg->movieLoaded());
    // Nothing left to play; browsing for another source still works.
    EXPECT_FALSE(BottomButtonAt(*dlg, BtnPlay)->isEnabled());
    EXPECT_TRUE(BottomButtonAt(*dlg, BtnBrowse)->isEnabled());
}
