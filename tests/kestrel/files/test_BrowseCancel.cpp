// The browse dialog opened over a playing recording and closed without a
// choice (its close button, Escape): the source, the list, the current
// recording and its position stay, and the recording goes on playing.
#include "../tools/FileToolsFixture.h"

#include "files/CFileListCtrl.h"
#include "files/CSourceOpenDlg.h"
#include "support/MainWindowParts.h"

using kestreltest::CameraPlayState;
using kestreltest::Filer;
using kestreltest::PositionSlider;

using namespace kestrel;
using namespace filetoolsfix;

namespace {

constexpr player::PlayState kPlaying = player::PlayState::Playing;

class BrowseCancel : public FileToolsInWindow {
protected:
    // The position the window shows (the position slider's thumb).
    int64_t Position(CKestrelDlg& dlg) { return PositionSlider(dlg)->pos(); }
};

} // namespace

TEST_F(BrowseCancel, ClosingTheDialogLeavesTheRecordingPlayingWhereItWas) {
    const fs::path card = dir_ / "LONG";
    WriteCard(card, 3, 8.0);
    source_ = FilesIn(card).front();
    auto dlg = Start();
    CFileListCtrl* list = Filer(*dlg)->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(1).center());
    ASSERT_TRUE(
        WaitFor([&] { return dlg->movieLoaded() && CameraPlayState(*dlg, 0) == kPlaying; }));
    ASSERT_TRUE(WaitFor([&] { return Position(*dlg) >= 15; }));

    const std::array<const char*, 2> ways{"close button", "Escape"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        const int64_t before = Position(*dlg);
        Expect([&, way](QWidget* modal) {
            auto* dialog = qobject_cast<CSourceOpenDlg*>(modal);
            if (dialog == nullptr) {
                return false;
            }
            if (std::string(way) == "Escape") {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
            }
            return true;
        });
        Click(*dlg, BtnBrowse);
        ASSERT_TRUE(WaitFor([&] { return steps_.empty() && !QApplication::activeModalWidget(); }));

        EXPECT_EQ(Filer(*dlg)->RowCount(), 3);
        EXPECT_EQ(Filer(*dlg)->selectedRow(), 1);
        EXPECT_EQ(dlg->playbackModel().currentIndex(), 1);
        EXPECT_TRUE(dlg->movieLoaded());
        EXPECT_EQ(CameraPlayState(*dlg, 0), kPlaying);
        // Still moving on from where it was.
        EXPECT_TRUE(WaitFor([&] { return Position(*dlg) > before; }));
    }
}
