// The file manager window on generated cards: what opening a source shows,
// the report of a selected row to the owner, the filter buttons, both
// layouts (with screenshots), clearing, names in any bytes, and the log of
// what a scan leaves out.
#include "KestrelTestApp.h"

#include "FileFixtures.h"
#include "files/CFileListCtrl.h"
#include "files/CFilerContainerDlg.h"
#include "files/CFolderTreeCtrl.h"
#include "files/SourcePrefetch.h"
#include "files/SourceWatcher.h"
#include "shell/AppMessage.h"
#include "skin/CSkinButton.h"
#include "skin/UiResources.h"
#include <playcore/RecordingFileFacts.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <future>
#include <gtest/gtest.h>

using namespace kestrel;
using playcore::kNoItem;
using playcore::SourceKind;
namespace fs = std::filesystem;

namespace {

class FileManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kestreltest::App();
        cardDir_ = new testsupport::TempDir;
        // Folder 1: A G M P S A G M (one without rear); folder 2: P S A G M P S A.
        filesfix::WriteSynthCard(cardDir_->path() / "CARD", 2, 8);
    }
    static void TearDownTestSuite() {
        delete cardDir_;
        cardDir_ = nullptr;
    }
    void SetUp() override {
        ui_.InitWith(96, 96, 0, cardDir_->path());
        filer_ = std::make_unique<CFilerContainerDlg>(nullptr, ui_, serials_, nullptr);
        filer_->resize(374, 600);
    }
    static fs::path Card() { return cardDir_->path() / "CARD"; }

    static testsupport::TempDir* cardDir_;
    UiResources ui_;
    playcore::SerialCounter serials_;
    std::unique_ptr<CFilerContainerDlg> filer_;
};

testsupport::TempDir* FileManager::cardDir_ = nullptr;

} // namespace

TEST_F(FileManager, OpeningACardShowsTheFirstFolderAndOpensItsFirstRecording) {
    QSignalSpy opened(filer_.get(), &CFilerContainerDlg::openRequested);
    filer_->OpenSource(Card().string(), SourceKind::Removable);

    const auto top = filer_->tree()->Children(kNoItem);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(filer_->selectedFolder(), top[0]);
    EXPECT_EQ(filer_->RowCount(), 8);
    EXPECT_EQ(filer_->list()->rowText(0), QStringLiteral("001_093000A"));
    EXPECT_EQ(filer_->pathBox()->text().toStdString(), filer_->tree()->ItemPath(top[0]));
    EXPECT_EQ(filer_->CountText(), QStringLiteral("8個"));
    EXPECT_FALSE(filer_->cameraVersion().empty());
    // The first row was selected, which asks the owner to open it.
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toInt(), 0);
    EXPECT_EQ(filer_->CurrentRecording(), 0);
    EXPECT_EQ(filer_->currentRow(), 0);

    // The next folder of the tree loads the second folder's recordings.
    EXPECT_TRUE(filer_->SelectNextFolder());
    EXPECT_EQ(filer_->selectedFolder(), top[1]);
    EXPECT_EQ(filer_->list()->rowText(0), QStringLiteral("009_093000P"));
    EXPECT_EQ(opened.count(), 2);
    EXPECT_FALSE(filer_->SelectNextFolder());

    // A file command collects the whole card.
    EXPECT_EQ(filer_->CollectRecordings().size(), 16u);
}

TEST_F(FileManager, TheOpenRowIsReportedAgainOnlyWithTheReopenFlag) {
    filer_->OpenSource(Card().string(), SourceKind::Removable);
    QSignalSpy opened(filer_.get(), &CFilerContainerDlg::openRequested);
    filer_->show();
    auto clickRow = [&](int row) {
        QTest::mouseClick(filer_->list()->viewport(), Qt::LeftButton, {},
                          QPoint(30, row * CFileListCtrl::kRowHeight + 8));
    };
    clickRow(3);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(filer_->CurrentRecording(), 3);
    EXPECT_EQ(filer_->currentRow(), 3); // drawn as the recording being opened

    // The main window moves its current recording and selects it: no report.
    filer_->SetCurrentRecording(4);
    filer_->SelectRow(4);
    EXPECT_EQ(opened.count(), 1);
    // Selecting the open row again (after another selection elsewhere) does
    // not reopen it ...
    filer_->SetCurrentRecording(3);
    clickRow(3);
    EXPECT_EQ(opened.count(), 1);
    // ... unless the owner set the reopen flag, which the selection clears.
    filer_->SelectRow(5);
    opened.clear();
    filer_->SetCurrentRecording(2);
    filer_->SetReopen(true);
    filer_->SelectRow(2);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_FALSE(filer_->reopen());
}

TEST_F(FileManager, FilterButtonsToggleTheirGroup) {
    filer_->OpenSource(Card().string(), SourceKind::Removable);
    filer_->show();
    CSkinButton* impact = filer_->filterButton(1);
    EXPECT_TRUE(impact->held());
    QTest::mouseClick(impact, Qt::LeftButton);
    EXPECT_FALSE(impact->held());
    EXPECT_FALSE(filer_->TriggerFilter(1));
    EXPECT_EQ(filer_->RowCount(), 6); // folder 1 has two G recordings
    EXPECT_EQ(filer_->CountText(), QStringLiteral("6個"));
    // The flags survive a change of folder.
    filer_->SelectNextFolder();
    EXPECT_EQ(filer_->RowCount(), 7);
    QTest::mouseClick(impact, Qt::LeftButton);
    EXPECT_TRUE(impact->held());
    EXPECT_EQ(filer_->RowCount(), 8);
}

TEST_F(FileManager, BothLayoutsPlaceEveryChild) {
    filer_->OpenSource(Card().string(), SourceKind::Removable);
    const int f = ui_.Font(9).pixelSize();
    ASSERT_GT(f, 0);

    filer_->resize(374, 600);
    filer_->LayOut(FilerLayout::SideBySide);
    filer_->show();
    EXPECT_EQ(filer_->tree()->geometry(), QRect(5, 50, 195, 545));
    EXPECT_EQ(filer_->list()->geometry(), QRect(205, 50, 164, 545));
    EXPECT_EQ(filer_->pathBox()->geometry(), QRect(5, 6, 304, f + 7));
    const int xs0[] = {6, 51, 96, 178, 223};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(filer_->filterButton(i)->geometry(), QRect(xs0[i], 33, 12, 12)) << i;
        EXPECT_EQ(filer_->LabelRect(i), QRect(xs0[i] + 16, 30, 80, 16)) << i;
    }
    EXPECT_EQ(filer_->CountRect(), QRect(QPoint(374 - 65, 5), QPoint(374 - 6, 12 + f - 1)));
    EXPECT_EQ(filer_->list()->firstColumnWidth(), filer_->list()->viewport()->width() - 51);
    kestreltest::SaveArtifact(filer_->grab().toImage(), QStringLiteral("file_manager_layout0"));

    // Tree above the list in the narrow column; filters and lists kept.
    filer_->SetTriggerFilter(3, false);
    const int rows = filer_->RowCount();
    filer_->resize(240, 600);
    filer_->LayOut(FilerLayout::Stacked);
    EXPECT_EQ(filer_->tree()->geometry(), QRect(5, 55, 230, 283));
    EXPECT_EQ(filer_->list()->geometry(), QRect(5, 389, 230, 206));
    EXPECT_EQ(filer_->pathBox()->geometry(), QRect(5, 43 - f, 230, f + 7));
    const QPoint at1[] = {{5, 349}, {87, 349}, {157, 349}, {5, 361}, {87, 361}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(filer_->filterButton(i)->geometry().topLeft(), at1[i]) << i;
        EXPECT_EQ(filer_->LabelRect(i).topLeft(), at1[i] + QPoint(13, -3)) << i;
    }
    EXPECT_EQ(filer_->CountRect(), QRect(QPoint(240 - 70, 4), QPoint(240 - 11, 11 + f - 1)));
    EXPECT_FALSE(filer_->TriggerFilter(3));
    EXPECT_EQ(filer_->RowCount(), rows);
    kestreltest::SaveArtifact(filer_->grab().toImage(), QStringLiteral("file_manager_layout1"));

    // The window's own paint: background and frame.
    const QImage image = filer_->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 300), QColor(0xAA, 0xAA, 0xAA));
    EXPECT_EQ(image.pixelColor(2, 300), QColor(0x31, 0x31, 0x31));
}

TEST_F(FileManager, ClearEmptiesEverythingAndStopsWatching) {
    filer_->OpenSource(Card().string(), SourceKind::Removable);
    ASSERT_GT(filer_->RowCount(), 0);
    filer_->Clear();
    EXPECT_TRUE(filer_->tree()->Children(kNoItem).empty());
    EXPECT_EQ(filer_->RowCount(), 0);
    EXPECT_TRUE(filer_->fullList().empty());
    EXPECT_TRUE(filer_->pathBox()->text().isEmpty());
    EXPECT_EQ(filer_->CountText(), QStringLiteral("0個"));
    EXPECT_EQ(filer_->CurrentRecording(), -1);
    EXPECT_TRUE(filer_->watcher().WatchedPath().empty());
}

TEST_F(FileManager, FolderAndFileSources) {
    // A folder source: one item for the folder itself, relative to its parent.
    const fs::path folder = Card() / "20240518_002";
    filer_->OpenSource(folder.string() + "/", SourceKind::Folder);
    const auto top = filer_->tree()->Children(kNoItem);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(filer_->tree()->ItemText(top[0]), "20240518_002");
    EXPECT_EQ(filer_->RowCount(), 8);
    EXPECT_EQ(filer_->watcher().WatchedPath(), Card().string());

    // A single file: its recording alone, the path box shows its folder.
    fs::path file;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().string().ends_with("_M.MP4") && (file.empty() || e.path() < file)) {
            file = e.path();
        }
    }
    ASSERT_FALSE(file.empty());
    filer_->OpenSource(file.string(), SourceKind::File);
    EXPECT_EQ(filer_->RowCount(), 1);
    EXPECT_EQ(filer_->pathBox()->text().toStdString(), folder.string());
    EXPECT_EQ(filer_->CurrentRecording(), 0);
}

TEST_F(FileManager, NamesInAnyBytesAndManyRecordings) {
    testsupport::TempDir dir;
    const fs::path root = dir / "odd";
    // A folder whose name is not UTF-8, holding a thousand stand-in pairs.
    const fs::path folder = root / std::string("2024\xff_x");
    for (int i = 1; i <= 1000; ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "%03d_%06dA", i % 1000, 100000 + i);
        filesfix::WriteStandInPair(folder, stem);
    }
    filer_->OpenSource(root.string(), SourceKind::Folder);
    const auto top = filer_->tree()->Children(kNoItem);
    ASSERT_EQ(top.size(), 1u);
    const auto children = filer_->tree()->Children(top[0]);
    ASSERT_EQ(children.size(), 1u);
    filer_->tree()->Select(children[0]);
    EXPECT_EQ(filer_->RowCount(), 1000);
    EXPECT_EQ(filer_->pathBox()->text(), QString::fromUtf8(folder.string()));
    EXPECT_TRUE(filer_->pathBox()->text().contains(QChar(0xFFFD)));
    // The descriptor keeps the bytes on disk.
    EXPECT_TRUE(fs::exists(filer_->DisplayedAt(999)->mainPath));
    EXPECT_FALSE(filer_->DisplayedAt(1000).has_value());
}

TEST_F(FileManager, SlowSourceOpensWithoutHoldingTheWindow) {
    // The read-ahead is held until released, as on a slow card.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    filer_->prefetchGate = [released](int) { released.wait(); };
    QSignalSpy opened(filer_.get(), &CFilerContainerDlg::sourceOpened);

    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(filer_->OpenSourceSoon(Card().string(), SourceKind::Removable));
    EXPECT_LT(t.elapsed(), 1000); // back to the event loop after the short wait
    EXPECT_TRUE(filer_->opening());
    EXPECT_EQ(filer_->RowCount(), 0);
    EXPECT_EQ(filer_->pathBox()->text().toStdString(), Card().string());

    release.set_value();
    EXPECT_TRUE(opened.wait(5000));
    EXPECT_FALSE(filer_->opening());
    EXPECT_EQ(filer_->tree()->Children(kNoItem).size(), 2u);
    EXPECT_EQ(filer_->RowCount(), 8);

    // Cleared (browse, a pulled card) while reading ahead: the source never opens.
    std::promise<void> second;
    std::shared_future<void> secondReleased = second.get_future().share();
    filer_->prefetchGate = [secondReleased](int) { secondReleased.wait(); };
    opened.clear();
    filer_->OpenSourceSoon(Card().string(), SourceKind::Removable);
    second.set_value();
    filer_->Clear();
    EXPECT_FALSE(opened.wait(300));
    EXPECT_EQ(filer_->RowCount(), 0);
    EXPECT_TRUE(filer_->tree()->Children(kNoItem).empty());

    // A quick source opens before the call returns.
    filer_->prefetchGate = nullptr;
    opened.clear();
    if (filer_->OpenSourceSoon(Card().string(), SourceKind::Removable)) {
        EXPECT_EQ(opened.count(), 1);
        EXPECT_EQ(filer_->RowCount(), 8);
    }
}

TEST(SourcePrefetch, PassesOverFifosAndEndsInLinkLoops) {
    testsupport::TempDir dir;
    const fs::path card = dir / "CARD";
    const fs::path folder = card / "20240101_001";
    filesfix::WriteStandInPair(folder, "001_100000A");
    ASSERT_EQ(::mkfifo((folder / "002_100100A_M.MP4").c_str(), 0600), 0);
    fs::create_directory_symlink("..", folder / "20240101_002"); // a loop
    std::atomic<int> done{0};
    playcore::RecordingFileFacts facts;
    SourcePrefetch prefetch(card.string(), SourceKind::Removable, facts, [&] { ++done; });
    ASSERT_TRUE(prefetch.WaitFor(std::chrono::seconds(5)));
    EXPECT_EQ(done, 1);
    // The pair, read again through the loop at each depth down to 3.
    EXPECT_GE(prefetch.filesRead(), 2);
    EXPECT_LE(prefetch.filesRead(), 2 * 3);
    // What it read stands for the pair; the FIFO is not taken for a file.
    const std::optional<playcore::RecordingFileFact> main =
        facts.Find((folder / "001_100000A_M.MP4").string());
    ASSERT_TRUE(main);
    EXPECT_EQ(main->completeness, playcore::RecordingCompleteness::Complete);
    EXPECT_EQ(main->size, fs::file_size(folder / "001_100000A_M.MP4"));
    EXPECT_FALSE(facts.Find((folder / "002_100100A_M.MP4").string()));
}

TEST_F(FileManager, ReloadAfterADeleteShowsWhatIsLeft) {
    testsupport::TempDir dir;
    const fs::path card = dir / "CARD";
    filesfix::WriteStandInPair(card / "20240101_001", "001_100000A");
    filesfix::WriteStandInPair(card / "20240101_001", "002_100100G");
    filer_->OpenSource(card.string(), SourceKind::Removable);
    ASSERT_EQ(filer_->RowCount(), 2);
    fs::remove(card / "20240101_001" / "001_100000A_M.MP4");
    fs::remove(card / "20240101_001" / "001_100000A_R.MP4");
    QSignalSpy opened(filer_.get(), &CFilerContainerDlg::openRequested);
    EXPECT_TRUE(filer_->ReloadSource());
    EXPECT_EQ(filer_->RowCount(), 1);
    EXPECT_EQ(filer_->list()->rowText(0), QStringLiteral("002_100100G"));
    EXPECT_EQ(filer_->currentRow(), 0);
    EXPECT_EQ(filer_->CountText(), QStringLiteral("1個"));

    // A single-file source is not reopened.
    filer_->OpenSource((card / "20240101_001" / "002_100100G_M.MP4").string(), SourceKind::File);
    EXPECT_FALSE(filer_->ReloadSource());
    EXPECT_EQ(filer_->RowCount(), 1);
}

namespace {

// The log lines of the window under test (qWarning and friends).
std::vector<std::string>* g_logged = nullptr;

void CaptureLog(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (g_logged != nullptr) {
        g_logged->push_back(text.toStdString());
    }
}

} // namespace

// What a scan leaves out is told in the log, one line per file or folder
// however often the source is scanned: a FIFO named like a recording, a link
// out of the card, and (where permissions can deny the reader) a file and a
// folder the user cannot read.
TEST_F(FileManager, WhatTheScanLeavesOutIsLoggedOncePerProblem) {
    testsupport::TempDir dir;
    const fs::path card = dir / "CARD";
    filesfix::WriteStandInPair(card / "20240517_001", "001_093000A");
    filesfix::WriteStandInPair(card / "20240517_003", "001_093000A");
    ASSERT_EQ(::mkfifo((card / "20240517_001/002_093100A_M.MP4").c_str(), 0644), 0);
    fs::create_directory_symlink("/", card / "20240517_009");
    std::vector<std::pair<fs::path, std::string>> expected{
        {card / "20240517_001/002_093100A_M.MP4", "not a regular file"},
        {card / "20240517_009", "outside the source"},
    };
    const bool permissionsDeny = ::geteuid() != 0;
    if (permissionsDeny) {
        filesfix::WriteStandInPair(card / "20240517_002", "001_093000A");
        ::chmod((card / "20240517_001/001_093000A_R.MP4").c_str(), 0);
        ::chmod((card / "20240517_002").c_str(), 0);
        expected.emplace_back(card / "20240517_001/001_093000A_R.MP4", "Permission denied");
        expected.emplace_back(card / "20240517_002", "cannot be listed");
    }

    std::vector<std::string> logged;
    g_logged = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(CaptureLog);
    filer_->OpenSource(card.string(), SourceKind::Removable);
    filer_->SelectNextFolder();
    filer_->CollectRecordings();
    qInstallMessageHandler(previous);
    g_logged = nullptr;
    if (permissionsDeny) {
        ::chmod((card / "20240517_002").c_str(), 0755);
    }

    for (const auto& [path, why] : expected) {
        const std::string prefix = "BrivonaS: " + path.string() + ": ";
        const auto told = std::count_if(logged.begin(), logged.end(), [&](const std::string& l) {
            return l.rfind(prefix, 0) == 0 && l.find(why) != std::string::npos;
        });
        EXPECT_EQ(told, 1) << path;
    }
    EXPECT_EQ(logged.size(), expected.size());

    // Opened again, the source tells its problems again.
    logged.clear();
    g_logged = &logged;
    qInstallMessageHandler(CaptureLog);
    filer_->OpenSource(card.string(), SourceKind::Removable);
    qInstallMessageHandler(previous);
    g_logged = nullptr;
    EXPECT_FALSE(logged.empty());
}
