// Opening what the user points the viewer at, in the real main window: a
// folder or a recording given on the command line takes the start-up
// source's place; folders and recordings dropped onto the window open as a
// browse would; paths that open nothing are told and change nothing.
#include "KestrelTestApp.h"

#include "TestSupport.h"
#include "files/CFilerContainerDlg.h"
#include "files/PointedSource.h"
#include "shell/CKestrelDlg.h"
#include "shell/MainLayout.h"
#include "shell/StartupPrompts.h"
#include "skin/CSkinButton.h"
#include "support/MainWindowParts.h"
#include "synth/Synth.h"

#include <playcore/Settings.h>

#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

using kestreltest::BottomButtonAt;
using kestreltest::Filer;

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

class RecordingPrompts : public StartupPrompts {
public:
    std::vector<QString> messages;
    int SelectProduct(QWidget*, const UiResources&) override { return 1; }
    int ShowMessage(QWidget*, const UiResources&, const QString& text, const QString& caption,
                    int) override {
        messages.push_back(caption + QStringLiteral(": ") + text);
        return 1;
    }
};

// A generated card of one folder whose recordings play (long enough for the
// viewer to accept them).
void WriteCard(const fs::path& dir, int pairs, const std::string& triggers) {
    synth::CardOptions options;
    options.pairs = pairs;
    options.durationSec = 2.0;
    options.mainWidth = options.mainHeight = 64;
    options.rearWidth = 64;
    options.rearHeight = 36;
    options.audio = false;
    options.triggers = triggers;
    options.incompleteLast = false;
    options.rearMissingEvery = 0;
    std::string error;
    if (!synth::WriteCard(dir.string(), options, nullptr, &error)) {
        throw std::runtime_error("card: " + error);
    }
}

class PointedSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestreltest::App();
        previous_ = fs::current_path();
        fs::create_directories(dir_ / "start");
        fs::current_path(dir_ / "start");
        WriteCard(Usual(), 2, "A");
        WriteCard(Other(), 3, "G");
        // The start-up source of the settings: the usual folder.
        playcore::WriteSetting(fs::current_path(), "DISPLAY", "MODELSELECT", "1");
        playcore::WriteSetting(fs::current_path(), "SOURCE", "FOLDER", Usual().string());
    }
    void TearDown() override { fs::current_path(previous_); }

    fs::path Usual() const { return dir_ / "usual"; }
    fs::path Other() const { return dir_ / "other"; }
    fs::path OtherFolder() const { return *fs::directory_iterator(Other()); }
    fs::path OtherRecording() const {
        for (const auto& e : fs::directory_iterator(OtherFolder())) {
            if (e.path().string().ends_with("_M.MP4")) {
                return e.path();
            }
        }
        return {};
    }

    std::unique_ptr<CKestrelDlg> Start(std::optional<playcore::StartupSource> pointed) {
        auto dlg = std::make_unique<CKestrelDlg>(prompts_);
        dlg->SetPointedSource(std::move(pointed));
        dlg->show();
        EXPECT_TRUE(dlg->Initialise());
        QCoreApplication::sendPostedEvents();
        WaitForSource(*dlg);
        return dlg;
    }
    // Until the source is read and its first recording open (the buttons,
    // browse among them, are off while a recording opens).
    static void WaitForSource(CKestrelDlg& dlg) {
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        } while ((Filer(dlg)->opening() || dlg.waitState()) && t.elapsed() < 10000);
    }
    // Drags the local paths onto the main window's centre and drops them;
    // whether the window took the drop.
    static bool Drop(CKestrelDlg& dlg, const std::vector<fs::path>& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path& p : paths) {
            urls << QUrl::fromLocalFile(QString::fromStdString(p.string()));
        }
        data.setUrls(urls);
        const QPointF at(dlg.width() / 2.0, dlg.height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&dlg, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&dlg, &drop);
        WaitForSource(dlg);
        return drop.isAccepted();
    }

    testsupport::TempDir dir_;
    fs::path previous_;
    RecordingPrompts prompts_;
};

} // namespace

TEST_F(PointedSourceTest, CommandLineFolderOrFileReplacesTheStartUpSource) {
    struct Case {
        const char* name;
        fs::path path;
        playcore::SourceKind kind;
        int rows; // listed once the source has opened
    };
    const std::vector<Case> cases = {
        {"a folder", OtherFolder(), playcore::SourceKind::Folder, 3},
        {"a recording", OtherRecording(), playcore::SourceKind::File, 1},
    };
    for (const Case& c : cases) {
        auto dlg = Start(PointedSourceFor({QString::fromStdString(c.path.string())}));
        CFilerContainerDlg* filer = Filer(*dlg);
        EXPECT_EQ(filer->sourceKind(), c.kind) << c.name;
        EXPECT_EQ(filer->sourcePath(), c.path.string()) << c.name;
        EXPECT_EQ(filer->RowCount(), c.rows) << c.name;
        EXPECT_TRUE(prompts_.messages.empty()) << c.name;
        kestreltest::SaveArtifact(dlg->Screenshot(),
                                  QStringLiteral("pointed_%1").arg(static_cast<int>(c.kind)));
    }
    // Opening from the command line is not a choice in the source dialog: the
    // stored source stays as it was.
    EXPECT_EQ(playcore::ReadSetting(fs::current_path(), "SOURCE", "FOLDER"), Usual().string());
}

TEST_F(PointedSourceTest, BadPathsGiveTheUsualStartUp) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    const auto pointed = PointedSourceFor({QString::fromStdString((dir_ / "missing").string()),
                                           QString::fromStdString((dir_ / "pipe").string())});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(pointed);
    EXPECT_NE(err.find("BrivonaS: " + (dir_ / "missing").string() + ": does not exist\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("BrivonaS: " + (dir_ / "pipe").string() + ": is not a folder"),
              std::string::npos)
        << err;
    auto dlg = Start(pointed);
    EXPECT_EQ(Filer(*dlg)->sourcePath(), Usual().string());
}

TEST_F(PointedSourceTest, DroppedFolderOpensAndOtherDropsChangeNothing) {
    auto dlg = Start(std::nullopt);
    CFilerContainerDlg* filer = Filer(*dlg);
    ASSERT_EQ(filer->sourcePath(), Usual().string());

    // Something that is neither a folder nor a recording: told, nothing changes.
    testsupport::WriteFileBytes(dir_ / "notes.txt", "text");
    EXPECT_TRUE(Drop(*dlg, {dir_ / "notes.txt"}));
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0], QStringLiteral("ERROR: ") + dlg->ui().Text(101));
    EXPECT_EQ(filer->sourcePath(), Usual().string());

    EXPECT_TRUE(Drop(*dlg, {OtherFolder()}));
    EXPECT_EQ(filer->sourceKind(), playcore::SourceKind::Folder);
    EXPECT_EQ(filer->sourcePath(), OtherFolder().string());
    EXPECT_EQ(filer->RowCount(), 3);

    // While the browse button cannot be pressed, a drop is refused.
    CSkinButton* browse = BottomButtonAt(*dlg, BtnBrowse);
    browse->setEnabled(false);
    EXPECT_FALSE(Drop(*dlg, {Usual()}));
    EXPECT_EQ(filer->sourcePath(), OtherFolder().string());
    EXPECT_EQ(prompts_.messages.size(), 1u);
}
