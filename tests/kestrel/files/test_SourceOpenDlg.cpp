// The source dialog: when OK may be pressed, what OK stores, the drive list
// and the "..." prompts; the shared folder prompt on Qt's own file dialog.
#include "KestrelTestApp.h"

#include "TestSupport.h"
#include "files/CSourceOpenDlg.h"
#include "files/PromptForFolder.h"
#include "skin/CSkinCheckButton.h"
#include "skin/UiResources.h"

#include <playcore/Settings.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kestrel;
using playcore::SourceKind;
namespace fs = std::filesystem;

namespace {

class SourceDialog : public ::testing::Test {
protected:
    void SetUp() override {
        kestreltest::App();
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        ui_.InitWith(96, 96, 0, dir_.path());
    }
    void Store(const char* key, const std::string& value) {
        playcore::WriteSetting(dir_.path(), "SOURCE", key, value);
    }
    std::string Stored(const char* key) const {
        return playcore::ReadSetting(dir_.path(), "SOURCE", key);
    }
    static playcore::RemovableDrives Drives(std::vector<std::string> roots) {
        playcore::RemovableDrives d;
        d.roots = std::move(roots);
        d.lastIndex = static_cast<int>(d.roots.size()) - 1;
        return d;
    }

    testsupport::TempDir dir_;
    UiResources ui_;
};

} // namespace

TEST_F(SourceDialog, OkIsEnabledByTheOptionChosen) {
    const struct {
        std::vector<std::string> drives;
        std::string select, folder, file;
        SourceKind kind; // the option shown first
        bool ok;
    } cases[] = {
        {{"/media/a", "/media/b"}, "", "", "", SourceKind::Removable, true},
        {{}, "SD", "/x", "", SourceKind::Removable, false},
        {{}, "FOLDER", "/x", "", SourceKind::Folder, true},
        {{}, "FOLDER", "", "", SourceKind::Folder, false},
        {{}, "FILE", "", "/x/001_100000A_M.MP4", SourceKind::File, true},
        {{}, "FILE", "/x", "", SourceKind::File, false},
        {{"/media/a"}, "junk", "", "", SourceKind::Removable, true},
    };
    for (const auto& c : cases) {
        Store("SELECT", c.select);
        Store("FOLDER", c.folder);
        Store("FILE", c.file);
        CSourceOpenDlg dialog(nullptr, ui_, Drives(c.drives));
        EXPECT_EQ(dialog.kind(), c.kind) << c.select;
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.ok) << c.select;
        EXPECT_TRUE(dialog.option(c.kind)->held()) << c.select;
        EXPECT_EQ(dialog.folderEdit()->text().toStdString(), c.folder);
        EXPECT_EQ(dialog.fileEdit()->text().toStdString(), c.file);
        if (!c.drives.empty()) {
            EXPECT_EQ(dialog.driveList()->currentText().toStdString(), c.drives.back());
        }
    }
}

TEST_F(SourceDialog, TypingCountsOnlyWhenAnOptionIsChosenAgain) {
    CSourceOpenDlg dialog(nullptr, ui_, Drives({}));
    dialog.show();
    QTest::mouseClick(dialog.option(SourceKind::Folder), Qt::LeftButton);
    EXPECT_EQ(dialog.kind(), SourceKind::Folder);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    QTest::keyClicks(dialog.folderEdit(), QStringLiteral("/some/where"));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    QTest::mouseClick(dialog.option(SourceKind::Folder), Qt::LeftButton);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    // Exactly one option is on.
    EXPECT_FALSE(dialog.option(SourceKind::Removable)->held());
    EXPECT_TRUE(dialog.option(SourceKind::Folder)->held());
    EXPECT_FALSE(dialog.option(SourceKind::File)->held());
    kestreltest::SaveArtifact(dialog.grab().toImage(), QStringLiteral("source_dialog"));
}

TEST_F(SourceDialog, PromptsAndDriveChoicePickTheirOption) {
    CSourceOpenDlg dialog(nullptr, ui_, Drives({"/media/a", "/media/b"}));
    dialog.promptFolder = [] { return std::string("/chosen/folder"); };
    dialog.promptFile = [] { return std::string(); }; // cancelled
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("folderBrowse")),
                      Qt::LeftButton);
    EXPECT_EQ(dialog.kind(), SourceKind::Folder);
    EXPECT_EQ(dialog.folderEdit()->text(), QStringLiteral("/chosen/folder"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("fileBrowse")), Qt::LeftButton);
    EXPECT_EQ(dialog.kind(), SourceKind::Folder);

    // Picking a drive chooses the SD card option.
    dialog.driveList()->setCurrentIndex(0);
    emit dialog.driveList()->activated(0);
    EXPECT_EQ(dialog.kind(), SourceKind::Removable);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

TEST_F(SourceDialog, OkStoresTheChoiceAndCancelNothing) {
    {
        CSourceOpenDlg dialog(nullptr, ui_, Drives({"/media/a", "/media/b"}));
        dialog.show();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.path(), "/media/b");
        EXPECT_EQ(Stored("SELECT"), "SD");
        EXPECT_EQ(Stored("SD"), "/media/b");
    }
    {
        CSourceOpenDlg dialog(nullptr, ui_, Drives({}));
        dialog.promptFile = [] { return std::string("/x/001_100000A_M.MP4"); };
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("fileBrowse")),
                          Qt::LeftButton);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.kind(), SourceKind::File);
        EXPECT_EQ(Stored("SELECT"), "FILE");
        EXPECT_EQ(Stored("FILE"), "/x/001_100000A_M.MP4");
        EXPECT_EQ(Stored("SD"), "/media/b"); // other keys untouched
    }
    {
        CSourceOpenDlg dialog(nullptr, ui_, Drives({"/media/c"}));
        dialog.show();
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(Stored("SELECT"), "FILE");
        EXPECT_EQ(Stored("SD"), "/media/b");
    }
}

// A settings file that is a link is read through but never written through:
// the folder chosen holds for the rest of the run (the next dialog shows it)
// and the file the link points at keeps its bytes.
TEST_F(SourceDialog, ChoiceRefusedByALinkedSettingsFileHoldsForTheSession) {
    const fs::path target = dir_ / "elsewhere.ini";
    const std::string before = "[SOURCE]\nSELECT=FILE\nFILE=/x/001_100000A_M.MP4\n";
    testsupport::WriteFileBytes(target, before);
    const fs::path start = dir_ / "start";
    fs::create_directories(start);
    fs::create_symlink(target, start / "Default_Folder.ini");
    UiResources ui;
    ui.InitWith(96, 96, 0, start);
    {
        CSourceOpenDlg dialog(nullptr, ui, Drives({}));
        EXPECT_EQ(dialog.kind(), SourceKind::File); // read through the link
        dialog.promptFolder = [] { return std::string("/chosen/folder"); };
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("folderBrowse")),
                          Qt::LeftButton);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.path(), "/chosen/folder");
    }
    CSourceOpenDlg again(nullptr, ui, Drives({}));
    EXPECT_EQ(again.kind(), SourceKind::Folder);
    EXPECT_EQ(again.folderEdit()->text(), QStringLiteral("/chosen/folder"));
    EXPECT_EQ(testsupport::ReadFileBytes(target), before);
    EXPECT_TRUE(fs::is_symlink(start / "Default_Folder.ini"));
}

TEST_F(SourceDialog, FolderPromptStartsInTheStoredFolder) {
    const fs::path stored = dir_ / "stored";
    const fs::path other = dir_ / "other";
    fs::create_directories(stored);
    fs::create_directories(other);
    playcore::WriteSetting(dir_.path(), "FOLDERPATH", "CSV_FOLDER", stored.string());

    QString shownDirectory, shownTitle;
    auto answer = [&](bool accept) {
        QTimer::singleShot(50, [&, accept] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shownDirectory = dialog->directory().absolutePath();
            shownTitle = dialog->windowTitle();
            if (accept) {
                // Typed into the name box, as a user would: the dialog's
                // own listing loads in the background and plays no part.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setText(QString::fromStdString(other.string()));
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                QMetaObject::invokeMethod(dialog, "reject");
            }
        });
    };
    answer(true);
    EXPECT_EQ(PromptForFolder(nullptr, ui_, "FOLDERPATH", "CSV_FOLDER", QStringLiteral("pick")),
              other.string());
    EXPECT_EQ(shownDirectory.toStdString(), stored.string());
    EXPECT_EQ(shownTitle, QStringLiteral("pick"));
    // Nothing was written back.
    EXPECT_EQ(playcore::ReadSetting(dir_.path(), "FOLDERPATH", "CSV_FOLDER"), stored.string());

    // Without a stored folder: the start directory; cancel gives "".
    answer(false);
    EXPECT_EQ(PromptForFolder(nullptr, ui_, "FOLDERPATH", "JOIN_FOLDER", QStringLiteral("pick")),
              "");
    EXPECT_EQ(shownDirectory.toStdString(), dir_.path().string());
}

TEST(MovieFilePrompt, FiltersListTheCameraSpelling) {
    const QStringList filters = MovieFileFilters();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.MP4")));
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.mp4")));
}
