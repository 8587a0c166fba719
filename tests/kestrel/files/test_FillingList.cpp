// A large folder source opened while its files are still being read: the
// list shows rows before the read-ahead is done, answers a click meanwhile,
// and ends exactly as the whole scan shows the folder; a new source opened
// meanwhile gets nothing of the old one.
#include "KestrelTestApp.h"

#include "EventWait.h"
#include "FileFixtures.h"
#include "files/CFileListCtrl.h"
#include "files/CFilerContainerDlg.h"
#include "files/CFolderTreeCtrl.h"
#include "skin/UiResources.h"

#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

using namespace kestrel;
using playcore::SourceKind;
using testsupport::WaitFor;
namespace fs = std::filesystem;

namespace {

// Stand-in recordings (distinct files, so that each is read on its own),
// one every 3 s, the triggers in turn.
void WriteFolder(const fs::path& folder, int first, int count) {
    for (int i = 0; i < count; ++i) {
        const int t = 8 * 3600 + (first + i) * 3;
        char stem[32];
        std::snprintf(stem, sizeof stem, "%03d_%02d%02d%02d%c", (first + i) % 999 + 1, t / 3600,
                      t / 60 % 60, t % 60, "AGMPS"[i % 5]);
        filesfix::WriteStandInPair(folder, stem);
    }
}

struct Row {
    std::string mainPath, rearPath;
    uint64_t mainSize, rearSize;
    QString text;
    bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const CFilerContainerDlg& filer) {
    std::vector<Row> rows;
    const playcore::RecordingList shown = filer.DisplayedList();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const playcore::RecordingDescriptor& d = shown[i];
        rows.push_back({d.mainPath, d.rearPath, d.mainSize, d.rearSize,
                        filer.list()->rowText(static_cast<int>(i))});
    }
    return rows;
}

// Holds the read-ahead before it reads file number `at` until released (or
// a generous while, so that a failing test cannot hang on it).
class Gate {
public:
    explicit Gate(int at) : at_(at), released_(release_.get_future().share()) {}
    std::function<void(int)> Hook() {
        return [at = at_, released = released_](int filesRead) {
            if (filesRead == at) {
                released.wait_for(std::chrono::seconds(60));
            }
        };
    }
    void Release() {
        if (!done_) {
            done_ = true;
            release_.set_value();
        }
    }
    ~Gate() { Release(); }

private:
    int at_;
    std::promise<void> release_;
    std::shared_future<void> released_;
    bool done_ = false;
};

class FillingList : public ::testing::Test {
protected:
    static constexpr int kRecordings = 400;

    static void SetUpTestSuite() {
        kestreltest::App();
        dir_ = new testsupport::TempDir;
        WriteFolder(dir_->path() / "A" / "20240517_001", 0, kRecordings);
        WriteFolder(dir_->path() / "B" / "20240518_001", 500, 150);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static fs::path FolderA() { return dir_->path() / "A" / "20240517_001"; }
    static fs::path FolderB() { return dir_->path() / "B" / "20240518_001"; }

    void SetUp() override {
        ui_.InitWith(96, 96, 0, dir_->path());
        filer_ = std::make_unique<CFilerContainerDlg>(nullptr, ui_, serials_, nullptr);
        filer_->resize(374, 600);
        filer_->show();
    }
    void TearDown() override { filer_.reset(); }

    // What the whole scan at once shows of `folder`.
    std::vector<Row> WholeScan(const fs::path& folder) {
        CFilerContainerDlg whole(nullptr, ui_, serials_, nullptr);
        whole.resize(374, 600);
        whole.OpenSource(folder.string(), SourceKind::Folder);
        return Rows(whole);
    }

    static testsupport::TempDir* dir_;
    UiResources ui_;
    playcore::SerialCounter serials_;
    std::unique_ptr<CFilerContainerDlg> filer_;
};

testsupport::TempDir* FillingList::dir_ = nullptr;

} // namespace

TEST_F(FillingList, RowsShowBeforeTheReadIsDoneAClickIsAnsweredAndTheEndIsTheWholeScan) {
    const std::vector<Row> expected = WholeScan(FolderA());
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kRecordings));

    Gate gate(300); // 150 recordings read, the rest held
    filer_->prefetchGate = gate.Hook();
    QSignalSpy opened(filer_.get(), &CFilerContainerDlg::sourceOpened);
    QSignalSpy requested(filer_.get(), &CFilerContainerDlg::openRequested);
    EXPECT_FALSE(filer_->OpenSourceSoon(FolderA().string(), SourceKind::Folder));

    // Rows come while the read-ahead is held: the folder is selected and its
    // first row opened, as a folder that opens whole is.
    ASSERT_TRUE(WaitFor([&] { return filer_->RowCount() >= 10; }));
    EXPECT_TRUE(filer_->opening());
    EXPECT_LE(filer_->RowCount(), 150);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(filer_->selectedFolder(), filer_->tree()->Children(playcore::kNoItem).at(0));
    ASSERT_GE(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), 0);
    kestreltest::SaveArtifact(filer_->grab().toImage(), QStringLiteral("file_list_filling"));
    const std::vector<Row> early = Rows(*filer_);

    // A click on a row is taken at once, while the list still fills.
    const QRect row5 = filer_->list()->RowRect(5);
    QTest::mouseClick(filer_->list()->viewport(), Qt::LeftButton, {}, row5.center());
    ASSERT_EQ(requested.count(), 2);
    EXPECT_EQ(requested.at(1).at(0).toInt(), 5);
    EXPECT_EQ(filer_->CurrentRecording(), 5);
    EXPECT_EQ(filer_->selectedRow(), 5);

    gate.Release();
    ASSERT_TRUE(opened.wait(30000));
    EXPECT_FALSE(filer_->opening());
    const std::vector<Row> rows = Rows(*filer_);
    EXPECT_EQ(rows, expected);
    // The rows shown early kept their places; the clicked one is still
    // the current and selected row.
    ASSERT_LE(early.size(), rows.size());
    EXPECT_TRUE(std::equal(early.begin(), early.end(), rows.begin()));
    EXPECT_EQ(filer_->CurrentRecording(), 5);
    EXPECT_EQ(filer_->selectedRow(), 5);
    EXPECT_EQ(filer_->CountText(), QStringLiteral("%1個").arg(kRecordings));
    EXPECT_EQ(requested.count(), 2);
}

TEST_F(FillingList, ANewSourceWhileFillingTakesNothingOfTheOld) {
    const std::vector<Row> expected = WholeScan(FolderB());
    ASSERT_EQ(expected.size(), 150u);

    Gate gateA(200);
    filer_->prefetchGate = gateA.Hook();
    filer_->OpenSourceSoon(FolderA().string(), SourceKind::Folder);
    ASSERT_TRUE(WaitFor([&] { return filer_->RowCount() > 0; }));

    // A goes on reading (and reporting) while B is opened; B is held before
    // its first file, so that whatever A posted arrives while B is empty.
    Gate gateB(0);
    filer_->prefetchGate = gateB.Hook();
    QSignalSpy opened(filer_.get(), &CFilerContainerDlg::sourceOpened);
    gateA.Release();
    filer_->OpenSourceSoon(FolderB().string(), SourceKind::Folder);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(filer_->opening());
    EXPECT_EQ(filer_->RowCount(), 0);
    EXPECT_EQ(opened.count(), 0);

    gateB.Release();
    ASSERT_TRUE(opened.wait(30000));
    EXPECT_EQ(Rows(*filer_), expected);
    EXPECT_EQ(filer_->sourcePath(), FolderB().string());
}
