// The source dialog: when OK may be pressed, what OK stores, the drive list
// and the "..." prompts; the shared folder prompt on Qt's own file dialog.
#include "KestrelTestApp.h"

#include "TestSupport.h"
#include "files/CSourceOpenDlg.h"
#include "files/PromptForFolder.h"
#include "skin/CMsgDlg.h"
#include "skin/CSkinCheckButton.h"
#include "skin/UiResources.h"

#include <playcore/Settings.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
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
        // Qt's own QFileDialog, rather than the platform's native one, is a widget dialog:
        // FolderPromptStartsInTheStoredFolder relies on this when it finds it as the active modal
        // widget and types into its "fileNameEdit" child.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // The temporary folder is where the settings are read and written, and it is also the
        // folder the prompts offer when nothing is stored: the last test expects it as the shown
        // directory.
        ui_.InitWith(96, 96, 0, dir_.path());
    }
    // Store and Stored work on the SOURCE section in the same folder ui_ was given, so a test sees
    // exactly what the dialog wrote.
    void Store(const char* key, const std::string& value) {
        playcore::WriteSetting(dir_.path(), "SOURCE", key, value);
    }
    std::string Stored(const char* key) const {
        return playcore::ReadSetting(dir_.path(), "SOURCE", key);
    }
    // A fixed drive list whose lastIndex points at its final root. With two roots it is 1, so the
    // dialog shows the last drive. With no roots it is -1.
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

// Each case seeds SELECT, FOLDER and FILE, then checks which option shows first and whether OK may
// be pressed. An empty or unknown SELECT falls back to the SD card option. That option allows OK
// only when drives exist, so "SD" with no drives shows Removable with OK off.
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
    // All three keys are written every time, so a value from the previous case cannot carry over
    // into this one.
    for (const auto& c : cases) {
        Store("SELECT", c.select);
        Store("FOLDER", c.folder);
        Store("FILE", c.file);
        // The dialog reads the stored keys as it is built. These checks need no show() and no
        // clicks.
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

TEST_F(SourceDialog, OkFollowsWhatTheChosenBoxHolds) {
    CSourceOpenDlg dialog(nullptr, ui_, Drives({}));
    dialog.show();
    QTest::mouseClick(dialog.option(SourceKind::Folder), Qt::LeftButton);
    EXPECT_EQ(dialog.kind(), SourceKind::Folder);
    // With the folder option chosen and nothing stored, the folder box is empty, so OK starts off.
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // Typed by hand, as a user would: OK follows at once.
    QTest::keyClicks(dialog.folderEdit(), QString::fromStdString(dir_.path().string()));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.folderEdit()->clear();
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // The file box counts only while the file option is chosen.
    QTest::keyClicks(dialog.fileEdit(), QStringLiteral("/x/001_100000A_M.MP4"));
    // The folder box was just cleared and the file box is ignored while the folder option is
    // chosen, so OK stays off until the file option is clicked.
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    QTest::mouseClick(dialog.option(SourceKind::File), Qt::LeftButton);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    // Exactly one option is on.
    EXPECT_FALSE(dialog.option(SourceKind::Removable)->held());
    EXPECT_FALSE(dialog.option(SourceKind::Folder)->held());
    EXPECT_TRUE(dialog.option(SourceKind::File)->held());
    kestreltest::SaveArtifact(dialog.grab().toImage(), QStringLiteral("source_dialog"));
}

// A path that cannot be a source is refused on OK with a message: the dialog
// stays open and nothing is stored, whatever the box held before.
TEST_F(SourceDialog, OkRefusesWhatCannotBeASourceAndStoresNothing) {
    // A folder with one recording-named file and one text file is stored as the current folder
    // source. If a refused OK wrote anything, the three Stored checks after each case would see
    // it.
    const fs::path folder = dir_ / "card";
    fs::create_directories(folder);
    const fs::path recording = folder / "001_100000A_M.MP4";
    testsupport::WriteFileBytes(recording, "movie");
    testsupport::WriteFileBytes(folder / "notes.txt", "text");
    Store("SELECT", "FOLDER");
    Store("FOLDER", folder.string());
    // Each case gives the option to choose, the path to type, and the id whose ui_.Text must be
    // the message shown. Folder refusals include a missing path and a recording. File refusals
    // include a recording name that does not exist, a text file and a folder.
    const struct {
        SourceKind kind;
        std::string path;
        int text;
    } cases[] = {
        {SourceKind::Folder, (dir_ / "gone").string(), 98},
        {SourceKind::Folder, recording.string(), 98},
        {SourceKind::File, (folder / "000_100000A_M.MP4").string(), 101},
        {SourceKind::File, (folder / "notes.txt").string(), 101},
        {SourceKind::File, folder.string(), 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CSourceOpenDlg dialog(nullptr, ui_, Drives({}));
        dialog.show();
        QTest::mouseClick(dialog.option(c.kind), Qt::LeftButton);
        QLineEdit* edit = c.kind == SourceKind::File ? dialog.fileEdit() : dialog.folderEdit();
        // The folder box is pre-filled from the stored FOLDER, so its text is selected first and
        // the typed path replaces it.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(c.path));
        // The message is read and answered as it comes up.
        QString shown;
        // Clicking OK enters the message box's modal loop and does not return until the box
        // closes. A timer polling every 20 ms reads the label, presses the first button and stops
        // itself after one box.
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CMsgDlg*>(w);
                if (box != nullptr && box->isVisible()) {
                    shown = box->findChild<QLabel*>()->text();
                    QTest::mouseClick(box->button1(), Qt::LeftButton);
                    answer.stop();
                }
            }
        });
        answer.start();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // Stopped again here in case no box ever came up, so the timer cannot fire into the next
        // case.
        answer.stop();
        EXPECT_EQ(shown, ui_.Text(c.text));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Stored("SELECT"), "FOLDER");
        EXPECT_EQ(Stored("FOLDER"), folder.string());
        EXPECT_EQ(Stored("FILE"), "");
    }
    // A real recording is taken.
    CSourceOpenDlg dialog(nullptr, ui_, Drives({}));
    dialog.show();
    QTest::mouseClick(dialog.option(SourceKind::File), Qt::LeftButton);
    QTest::keyClicks(dialog.fileEdit(), QString::fromStdString(recording.string()));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Stored("SELECT"), "FILE");
    EXPECT_EQ(Stored("FILE"), recording.string());
}

TEST_F(SourceDialog, PromptsAndDriveChoicePickTheirOption) {
    CSourceOpenDlg dialog(nullptr, ui_, Drives({"/media/a", "/media/b"}));
    // The two "..." prompts are replaced, so no real file dialog opens. An empty answer counts as
    // a cancel.
    dialog.promptFolder = [] { return std::string("/chosen/folder"); };
    dialog.promptFile = [] { return std::string(); }; // cancelled
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("folderBrowse")),
                      Qt::LeftButton);
    EXPECT_EQ(dialog.kind(), SourceKind::Folder);
    EXPECT_EQ(dialog.folderEdit()->text(), QStringLiteral("/chosen/folder"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("fileBrowse")), Qt::LeftButton);
    // The cancelled file prompt leaves the chosen option at Folder, and the folder box keeps its
    // text.
    EXPECT_EQ(dialog.kind(), SourceKind::Folder);

    // Picking a drive chooses the SD card option.
    dialog.driveList()->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the test
    // emits it itself to reach the dialog's handler.
    emit dialog.driveList()->activated(0);
    EXPECT_EQ(dialog.kind(), SourceKind::Removable);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

// The three blocks run in order and share the settings file: an OK on the drive option, then an OK
// on the file option, then a close.
TEST_F(SourceDialog, OkStoresTheChoiceAndCancelNothing) {
    const std::string mediaA = (dir_ / "media" / "a").string();
    const std::string mediaB = (dir_ / "media" / "b").string();
    fs::create_directories(mediaA);
    fs::create_directories(mediaB);
    fs::create_directories(dir_ / "x");
    const std::string movie = (dir_ / "x" / "001_100000A_M.MP4").string();
    testsupport::WriteFileBytes(movie, "movie");
    {
        CSourceOpenDlg dialog(nullptr, ui_, Drives({mediaA, mediaB}));
        dialog.show();
        // Nothing is stored yet, so the drive option with the last drive (mediaB) is what OK
        // takes. It is stored under SD.
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.path(), mediaB);
        EXPECT_EQ(Stored("SELECT"), "SD");
        EXPECT_EQ(Stored("SD"), mediaB);
    }
    {
        CSourceOpenDlg dialog(nullptr, ui_, Drives({}));
        dialog.promptFile = [&] { return movie; };
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("fileBrowse")),
                          Qt::LeftButton);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.kind(), SourceKind::File);
        EXPECT_EQ(Stored("SELECT"), "FILE");
        EXPECT_EQ(Stored("FILE"), movie);
        EXPECT_EQ(Stored("SD"), mediaB); // other keys untouched
    }
    {
        CSourceOpenDlg dialog(nullptr, ui_, Drives({mediaA}));
        dialog.show();
        // Closing rejects the dialog. The keys written by the two earlier blocks stay as they
        // were.
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(Stored("SELECT"), "FILE");
        EXPECT_EQ(Stored("SD"), mediaB);
    }
}

// A settings file that is a link is read through but never written through:
// the folder chosen holds for the rest of the run (the next dialog shows it)
// and the file the link points at keeps its bytes.
TEST_F(SourceDialog, ChoiceRefusedByALinkedSettingsFileHoldsForTheSession) {
    const fs::path target = dir_ / "elsewhere.ini";
    // The linked file says SELECT=FILE, so a dialog reading through the link starts on the file
    // option.
    const std::string before = "[SOURCE]\nSELECT=FILE\nFILE=/x/001_100000A_M.MP4\n";
    testsupport::WriteFileBytes(target, before);
    const fs::path start = dir_ / "start";
    fs::create_directories(start);
    fs::create_symlink(target, start / "Default_Folder.ini");
    const fs::path chosen = dir_ / "chosen";
    fs::create_directories(chosen);
    // This UiResources uses start as its settings folder, so Default_Folder.ini there, which is
    // the link, is the file read and written.
    UiResources ui;
    ui.InitWith(96, 96, 0, start);
    {
        CSourceOpenDlg dialog(nullptr, ui, Drives({}));
        EXPECT_EQ(dialog.kind(), SourceKind::File); // read through the link
        dialog.promptFolder = [&] { return chosen.string(); };
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("folderBrowse")),
                          Qt::LeftButton);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.path(), chosen.string());
    }
    // A second dialog, built after the first is gone, shows the chosen folder. The target's bytes
    // are unchanged and the link is still a link, so the choice was kept without writing through
    // the link.
    CSourceOpenDlg again(nullptr, ui, Drives({}));
    EXPECT_EQ(again.kind(), SourceKind::Folder);
    EXPECT_EQ(again.folderEdit()->text(), QString::fromStdString(chosen.string()));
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
    // It must be scheduled before PromptForFolder is called, because that call blocks in the file
    // dialog. After 50 ms the lambda records the directory and title the modal QFileDialog shows,
    // then accepts or rejects it.
    auto answer = [&](bool accept) {
        QTimer::singleShot(50, [&, accept] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // An ASSERT here ends only the lambda. The test then fails and the dialog is left
            // open.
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
    // The stored CSV_FOLDER is the directory the prompt starts in, and the typed folder is what it
    // returns.
    EXPECT_EQ(PromptForFolder(nullptr, ui_, "FOLDERPATH", "CSV_FOLDER", QStringLiteral("pick")),
              other.string());
    EXPECT_EQ(shownDirectory.toStdString(), stored.string());
    EXPECT_EQ(shownTitle, QStringLiteral("pick"));
    // Nothing was written back.
    EXPECT_EQ(playcore::ReadSetting(dir_.path(), "FOLDERPATH", "CSV_FOLDER"), stored.string());

    // Without a stored folder: the start directory; cancel gives "".
    answer(false);
    // Nothing is stored under JOIN_FOLDER, so the prompt starts in the folder given to ui_. The
    // rejected dialog gives an empty string.
    EXPECT_EQ(PromptForFolder(nullptr, ui_, "FOLDERPATH", "JOIN_FOLDER", QStringLiteral("pick")),
              "");
    EXPECT_EQ(shownDirectory.toStdString(), dir_.path().string());
}

TEST(MovieFilePrompt, FiltersListTheCameraSpelling) {
    // There must be two filters, and the first lists both the upper- and lower-case MP4 spellings.
    // The second filter's text is not checked.
    const QStringList filters = MovieFileFilters();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.MP4")));
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.mp4")));
}
