// The file tools as the user meets them in the main window, on a generated
// card: the folder prompt answered by typing the folder, the selection dialog
// ticked with the mouse, progress and the completion notice; the outputs are
// checked on disk (the CSV against the command line's, the joined pair as one
// recording, deleted files in the trash with their trash info, snapshots).
#include "KestrelTestApp.h"

#include "../files/FileFixtures.h"
#include "files/CFileListCtrl.h"
#include "files/CFilerContainerDlg.h"
#include "files/CFolderTreeCtrl.h"
#include "playback/PlaybackCoordinator.h"
#include "shell/CKestrelDlg.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinCheckButton.h"
#include "skin/CSkinListCtrl.h"
#include "skin/CSkinTextButton.h"
#include "tools/CFileSelectDlg.h"
#include "tools/FileToolFrame.h"

#include <playcore/FolderScan.h>
#include <playcore/Settings.h>

#include <QElapsedTimer>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

class Prompts : public StartupPrompts {
public:
    std::vector<QString> messages;
    int answer = IDOK;
    int SelectProduct(QWidget*, const UiResources&) override { return 1; }
    int ShowMessage(QWidget*, const UiResources&, const QString& text, const QString& caption,
                    int) override {
        messages.push_back(caption + QStringLiteral(": ") + text);
        return answer;
    }
    bool Saw(const QString& text) const {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const QString& m) { return m.contains(text); });
    }
};

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) {
            return false;
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(5);
    }
    return true;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class FileToolsInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        kestreltest::App();
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        // Recordings of 2 s: the player opens nothing shorter than 1.5 s.
        synth::CardOptions card;
        card.folders = 1;
        card.pairs = 3;
        card.durationSec = 2.0;
        card.mainWidth = 64;
        card.mainHeight = 64;
        card.rearWidth = 64;
        card.rearHeight = 36;
        card.audio = false;
        card.triggers = "AAM";
        card.incompleteLast = false;
        std::string error;
        ASSERT_TRUE(synth::WriteCard(Card().string(), card, nullptr, &error)) << error;
        fs::create_directories(Out());
        playcore::WriteSetting(dir_.path(), "DISPLAY", "MODELSELECT", "1");
        playcore::WriteSetting(dir_.path(), "SOURCE", "SELECT", "FOLDER");
        playcore::WriteSetting(dir_.path(), "SOURCE", "FOLDER", Folder().string());
        // The desktop's trash of this test.
        previousData_ = qgetenv("XDG_DATA_HOME");
        fs::create_directories(dir_ / "data");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir_ / "data").string()));
        StartDriver();
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", previousData_);
        fs::current_path(previous_);
    }

    fs::path Card() const { return dir_ / "CARD"; }
    fs::path Folder() const { return FilesIn(Card()).front(); }
    fs::path Out() const { return dir_ / "out"; }

    std::unique_ptr<CKestrelDlg> Start() {
        auto dlg = std::make_unique<CKestrelDlg>(prompts_);
        dlg->show();
        EXPECT_TRUE(dlg->Initialise());
        EXPECT_TRUE(WaitFor([&] {
            return !dlg->children().filer->opening() && dlg->children().filer->RowCount() == 3;
        }));
        return dlg;
    }

    // Answers modal dialogs in the order they come: a timer looks at the
    // active modal window and runs the first step whose window it is, so no
    // answer waits inside another dialog's event loop.
    void Expect(std::function<bool(QWidget*)> step) { steps_.push_back(std::move(step)); }
    void StartDriver() {
        driver_.setInterval(50);
        QObject::connect(&driver_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && !steps_.empty() && steps_.front()(modal)) {
                steps_.erase(steps_.begin());
            }
        });
        driver_.start();
    }
    // The next folder prompt is answered by typing `folder`, as a user would.
    void AnswerFolderPrompt(const fs::path& folder) {
        Expect([folder](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) {
                return false;
            }
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QString::fromStdString(folder.string()));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return true;
        });
    }
    // Rows of the next file selection dialog are ticked with the mouse, then OK.
    void AnswerSelection(std::vector<int> rows, bool selectAll = false) {
        Expect([rows, selectAll](QWidget* modal) {
            auto* dialog = qobject_cast<CFileSelectDlg*>(modal);
            if (dialog == nullptr) {
                return false;
            }
            if (selectAll) {
                QTest::mouseClick(dialog->checkButton(CFileSelectDlg::kSelectAllId), Qt::LeftButton,
                                  {}, QPoint(6, 10));
            }
            for (int row : rows) {
                CSkinListCtrl* list = dialog->list();
                const QRect cell = list->visualRect(list->model()->index(row, 1));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
                QCoreApplication::sendPostedEvents(dialog);
            }
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            return true;
        });
    }
    void Click(CKestrelDlg& dlg, int button) {
        CSkinButton* b = dlg.children().bottomButtons[static_cast<size_t>(button)];
        // After a tool the current recording is opened again first.
        ASSERT_TRUE(WaitFor([b] { return b->isEnabled(); })) << "button " << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    bool ToolEnded(CKestrelDlg& dlg) {
        return WaitFor([&] { return !dlg.tools().running(); });
    }

    testsupport::TempDir dir_;
    fs::path previous_;
    QByteArray previousData_;
    Prompts prompts_;
    QTimer driver_;
    std::vector<std::function<bool(QWidget*)>> steps_;
};

} // namespace

TEST_F(FileToolsInWindow, CsvFromTheWindowEqualsTheCommandLine) {
    auto dlg = Start();
    dlg->playback().state().csvAvailable = true; // as for a card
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
    EXPECT_FALSE(dlg->tools().running());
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
    EXPECT_TRUE(WaitFor([&] { return dlg->children().filer->RowCount() == 1; }));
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
    CFilerContainerDlg* filer = dlg->children().filer;
    CFileListCtrl* list = filer->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(1).center());
    ASSERT_TRUE(WaitFor([&] { return dlg->playback().state().movieLoaded; }));
    const playcore::RecordingDescriptor rec = *filer->DisplayedAt(1);
    AnswerFolderPrompt(Out());
    Click(*dlg, BtnStill);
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
    for (const fs::path& shot : shots) {
        QImageReader reader(QString::fromStdString(shot.string()));
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_FALSE(reader.read().isNull());
    }
    EXPECT_EQ(playcore::ReadSetting(dir_.path(), "FOLDERPATH", "SNAPSHOT_FOLDER"), Out().string());
}
