// Opening a folder in steps while its files are still being read: whatever
// the step size and however far the reading has got, the list only grows at
// its end and ends equal to opening the folder at once.
#include "playcore/DirectoryEntry.h"
#include "playcore/FolderFill.h"
#include "playcore/RecordingNames.h"
#include "playcore/RecordingSource.h"

#include "RecordingFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace playcore;
using recfix::ChildTexts;
using recfix::Shape;
using recfix::WriteFake;
using recfix::WritePair;
using testsupport::TempDir;
namespace fs = std::filesystem;

struct Window : RecordingSourceEvents {
    explicit Window(SerialCounter& serials) : source(tree, serials, this) {
        tree.onSelect = [this](TreeItem item) { source.OpenFolderItem(item); };
    }
    void FullListShown(const RecordingList& full) override { shownSize = full.size(); }
    void FullListGrew(const RecordingList& full, std::size_t from) override {
        // Rows are only ever added at the end of what was shown.
        EXPECT_EQ(from, shownSize);
        shownSize = full.size();
        ++grew;
    }

    MemoryFolderTree tree;
    RecordingSource source;
    std::size_t shownSize = 0;
    int grew = 0;
};

struct Row {
    std::string mainPath, rearPath;
    uint64_t mainSize, rearSize;
    int32_t listIndex;
    bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const RecordingList& list) {
    std::vector<Row> rows;
    for (const RecordingDescriptor& d : list) {
        rows.push_back({d.mainPath, d.rearPath, d.mainSize, d.rearSize, d.listIndex});
    }
    return rows;
}

// Recordings whose scan order is not their sorted order: a rear file met
// before its main file a few seconds later, a main file that is incomplete
// but paired by a later rear file, lone rear files, an incomplete pair,
// other files and subfolders.
void WriteAwkwardFolder(const fs::path& folder) {
    for (int i = 0; i < 12; ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "%03d_1%05d%c", 100 + i, i * 7, "AGMPS"[i % 5]);
        WritePair(folder, stem);
    }
    WriteFake(folder / "001_100000A_R.MP4");
    WriteFake(folder / "001_100001A_M.MP4");
    WritePair(folder, "001_100000G");
    WriteFake(folder / "006_100005A_M.MP4", Shape::NoTrailer);
    WritePair(folder, "006_100006G");
    WriteFake(folder / "006_100008A_R.MP4");
    WriteFake(folder / "007_120000M_R.MP4");
    WriteFake(folder / "008_130000P_R.MP4");
    WritePair(folder, "009_140000A", Shape::NoTrailer);
    WriteFake(folder / "notes.txt");
    fs::create_directories(folder / "20240101_001");
    fs::create_directories(folder / "b");
}

TEST(FolderFill, GrowsAtItsEndOnlyAndEndsEqualToOpeningAtOnce) {
    TempDir dir;
    const fs::path folder = dir / "videos";
    WriteAwkwardFolder(folder);
    SerialCounter serials;
    Window whole(serials);
    whole.source.OpenSource(folder.string(), SourceKind::Folder);
    const std::vector<Row> expected = Rows(whole.source.FullList());
    const TreeItem wholeItem = whole.tree.Children(kNoItem).at(0);
    ASSERT_GE(expected.size(), 16u);
    // The scan made them in another order than the sorted one.
    EXPECT_FALSE(std::is_sorted(expected.begin(), expected.end(), [](const Row& a, const Row& b) {
        return a.listIndex < b.listIndex;
    }));
    EXPECT_NE(std::find_if(expected.begin(), expected.end(),
                           [&](const Row& r) {
                               return r.mainPath == (folder / "006_100005A_M.MP4").string();
                           }),
              expected.end());

    // The files, in name order, as a reader gets to them.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b) { return NameLess(a, b); });

    struct Case {
        std::size_t step;
        std::size_t readPerWait; // 0: every file ready from the start
    };
    for (const Case c : {Case{1, 0}, Case{3, 0}, Case{1000, 0}, Case{1, 1}, Case{2, 3}, Case{5, 2},
                         Case{1000, 4}}) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", read " << c.readPerWait);
        Window w(serials);
        w.source.OpenSourceFilling(folder.string(), SourceKind::Folder);
        const TreeItem item = w.tree.Children(kNoItem).at(0);
        ASSERT_EQ(w.source.FillingItem(), item);
        EXPECT_EQ(w.tree.Selected(), kNoItem); // left to the window
        std::size_t readUpTo = c.readPerWait == 0 ? files.size() : 0;
        auto ready = [&](const std::string& path) {
            const auto at = std::find(files.begin(), files.end(), path);
            return at != files.end() && static_cast<std::size_t>(at - files.begin()) < readUpTo;
        };
        int steps = 0;
        FolderFill::Progress p = FolderFill::Progress::More;
        while (p != FolderFill::Progress::Done && steps < 10000) {
            p = w.source.ContinueFill(c.step, ready);
            if (p == FolderFill::Progress::Waiting) {
                readUpTo += c.readPerWait;
            }
            ++steps;
        }
        ASSERT_EQ(p, FolderFill::Progress::Done);
        EXPECT_EQ(w.source.FillingItem(), kNoItem);
        EXPECT_EQ(Rows(w.source.FullList()), expected);
        EXPECT_EQ(w.shownSize, expected.size());
        EXPECT_EQ(ChildTexts(w.tree, item), ChildTexts(whole.tree, wholeItem));
        EXPECT_TRUE(w.tree.IsExpanded(item));
        EXPECT_EQ(w.source.CurrentItem(), item);
        if (c.step == 1) {
            EXPECT_GT(w.grew, 3); // it did grow a little at a time
        }
    }
}

TEST(FolderFill, AnyOtherOpeningEndsTheFill) {
    TempDir dir;
    const fs::path folder = dir / "videos";
    WriteAwkwardFolder(folder);
    SerialCounter serials;
    Window w(serials);
    auto ready = [](const std::string&) { return true; };

    w.source.OpenSourceFilling(folder.string(), SourceKind::Folder);
    w.source.ContinueFill(4, ready);
    const TreeItem item = w.tree.Children(kNoItem).at(0);
    w.source.OpenFolderItem(item);
    EXPECT_EQ(w.source.FillingItem(), kNoItem);
    const std::size_t opened = w.source.FullList().size();
    EXPECT_EQ(w.source.ContinueFill(4, ready), FolderFill::Progress::Done);
    EXPECT_EQ(w.source.FullList().size(), opened); // nothing of the old fill lands

    w.source.OpenSourceFilling(folder.string(), SourceKind::Folder);
    w.source.ContinueFill(4, ready);
    w.source.Clear();
    EXPECT_EQ(w.source.FillingItem(), kNoItem);
    EXPECT_EQ(w.source.ContinueFill(4, ready), FolderFill::Progress::Done);
    EXPECT_TRUE(w.source.FullList().empty());
}

} // namespace
