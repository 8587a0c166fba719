// The file manager as the user meets it in the main window: filled from the
// start-up source, following the layouts (screenshots of both), answering
// the filter buttons and the browse command, and emptied when the source
// disappears.
#include "KestrelTestApp.h"

#include "FileFixtures.h"
#include "files/CFileListCtrl.h"
#include "files/CFilerContainerDlg.h"
#include "files/CFolderTreeCtrl.h"
#include "files/CSourceOpenDlg.h"
#include "shell/CKestrelDlg.h"
#include "shell/CPanelHost.h"
#include "shell/StartupPrompts.h"
#include "skin/CSkinButton.h"
#include "support/MainWindowParts.h"

#include <playcore/Settings.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using kestreltest::BottomButtonAt;
using kestreltest::FileManager;
using kestreltest::Filer;

using namespace kestrel;
using playcore::kNoItem;
namespace fs = std::filesystem;

namespace {

class QuietPrompts : public StartupPrompts {
public:
    int SelectProduct(QWidget*, const UiResources&) override { return 1; }
    int ShowMessage(QWidget*, const UiResources&, const QString&, const QString&, int) override {
        return 1;
    }
};

class FileManagerInMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        kestreltest::App();
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        filesfix::WriteSynthCard(Card(), 2, 4, "AGPS");
        playcore::WriteSetting(dir_.path(), "DISPLAY", "MODELSELECT", "1");
        playcore::WriteSetting(dir_.path(), "SOURCE", "SELECT", "FOLDER");
        playcore::WriteSetting(dir_.path(), "SOURCE", "FOLDER", Card().string());
    }
    void TearDown() override { fs::current_path(previous_); }

    fs::path Card() const { return dir_ / "media" / "CARD"; }

    std::unique_ptr<CKestrelDlg> Start() {
        auto dlg = std::make_unique<CKestrelDlg>(prompts_);
        dlg->show();
        EXPECT_TRUE(dlg->Initialise());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        WaitForSource(*dlg);
        return dlg;
    }

    // On a loaded machine even a small card may be read ahead in the background.
    static void WaitForSource(CKestrelDlg& dlg) {
        QElapsedTimer t;
        t.start();
        while (Filer(dlg)->opening() && t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    testsupport::TempDir dir_;
    fs::path previous_;
    QuietPrompts prompts_;
};

} // namespace

TEST_F(FileManagerInMainWindow, StartUpSourceLayoutsFiltersAndBrowse) {
    auto dlg = Start();
    CFilerContainerDlg* filer = Filer(*dlg);
    ASSERT_NE(filer, nullptr);
    EXPECT_EQ(filer->parentWidget(), FileManager(*dlg));
    EXPECT_EQ(filer->size(), FileManager(*dlg)->size());
    EXPECT_EQ(filer->layout(), FilerLayout::SideBySide);

    // The folder source: one item for CARD, its recording folders below it.
    const auto top = filer->tree()->Children(kNoItem);
    ASSERT_EQ(top.size(), 1u);
    const auto folders = filer->tree()->Children(top[0]);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(filer->RowCount(), 0); // nothing directly in CARD
    // Choosing a folder in the tree goes through the main window and lists it.
    QTest::mouseClick(
        filer->tree()->viewport(), Qt::LeftButton, {},
        filer->tree()->visualItemRect(CFolderTreeCtrl::ToWidgetItem(folders[0])).center());
    EXPECT_EQ(filer->selectedFolder(), folders[0]);
    EXPECT_EQ(filer->RowCount(), 4);
    EXPECT_EQ(filer->currentRow(), 0);
    kestreltest::SaveArtifact(dlg->Screenshot(), QStringLiteral("main_file_manager_small"));

    // A filter button reaches the main window as its command.
    QTest::mouseClick(filer->filterButton(0), Qt::LeftButton);
    EXPECT_FALSE(filer->TriggerFilter(0));
    EXPECT_EQ(filer->RowCount(), 3);

    // The medium layout: the narrow column, tree above the list.
    dlg->CycleLayout();
    EXPECT_EQ(filer->layout(), FilerLayout::Stacked);
    EXPECT_EQ(filer->width(), 240);
    EXPECT_EQ(filer->list()->geometry().top(), 389);
    EXPECT_EQ(filer->RowCount(), 3);
    kestreltest::SaveArtifact(dlg->Screenshot(), QStringLiteral("main_file_manager_medium"));
    dlg->CycleLayout();
    EXPECT_FALSE(FileManager(*dlg)->isVisible());
    dlg->CycleLayout();
    EXPECT_EQ(filer->layout(), FilerLayout::SideBySide);

    // Browse: the dialog offers the stored folder; OK opens a folder of the card.
    const fs::path second = Card() / filer->tree()->ItemText(folders[1]);
    playcore::WriteSetting(dir_.path(), "SOURCE", "FOLDER", second.string() + "/");
    bool dialogSeen = false;
    QTimer::singleShot(100, [&] {
        auto* dialog = qobject_cast<CSourceOpenDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialogSeen = true;
        // While the dialog is open the file manager still shows its source.
        EXPECT_EQ(filer->RowCount(), 3);
        EXPECT_FALSE(filer->tree()->Children(kNoItem).empty());
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(BottomButtonAt(*dlg, BtnBrowse), Qt::LeftButton);
    EXPECT_TRUE(dialogSeen);
    WaitForSource(*dlg);
    EXPECT_EQ(filer->sourcePath(), second.string());
    EXPECT_EQ(filer->sourceKind(), playcore::SourceKind::Folder);
    EXPECT_EQ(filer->RowCount(), 3); // the filter stays off for group 0
}

TEST_F(FileManagerInMainWindow, PulledSourceEmptiesTheWindow) {
    auto dlg = Start();
    CFilerContainerDlg* filer = Filer(*dlg);
    filer->tree()->Select(filer->tree()->Children(filer->tree()->Children(kNoItem)[0])[0]);
    ASSERT_EQ(filer->RowCount(), 4);

    // A folder source is watched through its parent folder.
    fs::remove_all(dir_ / "media");
    QElapsedTimer t;
    t.start();
    while (filer->RowCount() != 0 && t.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(filer->RowCount(), 0);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(filer->tree()->Children(kNoItem).empty());
    EXPECT_TRUE(filer->pathBox()->text().isEmpty());
}
