// Folders a hostile or damaged card may hold: a FIFO named like a
// recording, links back up the tree and out of the source, a link to a
// folder inside the source, a folder and a file that cannot be read. Every
// scan ends, lists each recording once and only from inside the source, and
// reports what it left out.
#include "playcore/FolderScan.h"
#include "playcore/RecordingSource.h"

#include "RecordingFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace playcore;
namespace fs = std::filesystem;
using recfix::WritePair;
using testsupport::TempDir;

struct Scanned {
    std::vector<std::string> mains; // file names of the collected recordings' main files
    std::map<std::string, std::string> problems; // path relative to the card -> why
};

std::string Relative(const fs::path& card, const std::string& path) {
    return fs::path(path).lexically_relative(card).string();
}

// The commands' scan of the whole card, and the tree scan of a card medium.
Scanned ScanCard(const fs::path& card, bool tree) {
    Scanned s;
    SerialCounter serials;
    DescriptorCounters counters(serials);
    RecordingList list;
    const ScanReporter report = [&](const std::string& path, const std::string& why) {
        s.problems[Relative(card, path)] = why;
    };
    if (tree) {
        MemoryFolderTree t;
        RecordingList folders;
        ScanForTree(&t, card.string(), kNoItem, list, &folders, true, true, nullptr, 0, counters,
                    report);
    } else {
        ScanRecursive(card.string(), list, nullptr, 0, counters, report);
    }
    for (const RecordingDescriptor& d : list) {
        s.mains.push_back(Relative(card, d.mainPath));
    }
    std::sort(s.mains.begin(), s.mains.end());
    return s;
}

using V = std::vector<std::string>;

TEST(HostileFolders, ScansEndListOnceStayInsideAndReport) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& card, const fs::path& outside)> plant;
        V mains;                                     // of the commands' scan
        std::map<std::string, std::string> problems; // relative path -> part of the reason
    };
    const V ordinary = {"20240517_001/001_093000A_M.MP4", "20240517_001/002_093100A_M.MP4"};
    const Case cases[] = {
        {"nothing planted", [](const fs::path&, const fs::path&) {}, ordinary, {}},
        {"FIFO named like a recording",
         [](const fs::path& card, const fs::path&) {
             ::mkfifo((card / "20240517_001/003_093200A_M.MP4").c_str(), 0644);
         },
         ordinary,
         {{"20240517_001/003_093200A_M.MP4", "not a regular file"}}},
        {"link back to the card's root",
         [](const fs::path& card, const fs::path&) {
             fs::create_directory_symlink("..", card / "20240517_001/loop");
         },
         ordinary,
         {{"20240517_001/loop", "already covers"}}},
        {"link to a folder outside the card",
         [](const fs::path& card, const fs::path& outside) {
             WritePair(outside / "20240101_001", "009_120000A");
             fs::create_directory_symlink(outside, card / "root");
         },
         ordinary,
         {{"root", "outside the source"}}},
        {"link to a folder inside the card",
         [](const fs::path& card, const fs::path&) {
             WritePair(card / "20240518_002", "004_100000A");
             fs::create_directory_symlink("20240518_002", card / "20240518_001");
         },
         // Entered once, by the first name the walk meets (the link).
         {"20240517_001/001_093000A_M.MP4", "20240517_001/002_093100A_M.MP4",
          "20240518_001/004_100000A_M.MP4"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir card;
        TempDir outside;
        WritePair(card / "20240517_001", "001_093000A");
        WritePair(card / "20240517_001", "002_093100A");
        c.plant(card.path(), outside.path());
        for (bool tree : {false, true}) {
            SCOPED_TRACE(tree ? "tree scan" : "commands' scan");
            const Scanned s = ScanCard(card.path(), tree);
            if (!tree) {
                EXPECT_EQ(s.mains, c.mains);
            } else {
                // The tree scan looks only into recording folders.
                EXPECT_TRUE(
                    std::includes(c.mains.begin(), c.mains.end(), s.mains.begin(), s.mains.end()));
                EXPECT_EQ(std::adjacent_find(s.mains.begin(), s.mains.end()), s.mains.end());
            }
            if (tree) {
                continue; // what it reports depends on the folder names it looks into
            }
            for (const auto& [path, why] : c.problems) {
                ASSERT_EQ(s.problems.count(path), 1u) << path;
                EXPECT_NE(s.problems.at(path).find(why), std::string::npos) << s.problems.at(path);
            }
            EXPECT_EQ(s.problems.size(), c.problems.size());
        }
    }
}

TEST(HostileFolders, UnreadableFilesAndFoldersAreReported) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads any file; the command-line test covers this as another user";
    }
    TempDir card;
    WritePair(card / "20240517_001", "001_093000A");
    WritePair(card / "20240517_002", "002_093100A");
    const fs::path file = card / "20240517_001/001_093000A_R.MP4";
    const fs::path folder = card / "20240517_002";
    ::chmod(file.c_str(), 0);
    ::chmod(folder.c_str(), 0);
    const Scanned s = ScanCard(card.path(), false);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(s.mains, V{"20240517_001/001_093000A_M.MP4"});
    ASSERT_EQ(s.problems.count("20240517_001/001_093000A_R.MP4"), 1u);
    EXPECT_NE(s.problems.at("20240517_001/001_093000A_R.MP4").find("Permission denied"),
              std::string::npos);
    ASSERT_EQ(s.problems.count("20240517_002"), 1u);
    EXPECT_NE(s.problems.at("20240517_002").find("cannot be listed"), std::string::npos);
}

TEST(HostileFolders, RecordingSourceTellsItsWindow) {
    struct Window : RecordingSourceEvents {
        void ScanProblem(const std::string& path, const std::string& why) override {
            told.push_back(fs::path(path).filename().string() + ": " + why);
        }
        std::vector<std::string> told;
    };
    TempDir card;
    WritePair(card / "20240517_001", "001_093000A");
    ::mkfifo((card / "20240517_001/002_093100A_M.MP4").c_str(), 0644);
    MemoryFolderTree tree;
    SerialCounter serials;
    Window window;
    RecordingSource source(tree, serials, &window);
    source.OpenSource(card.path().string(), SourceKind::Folder);
    EXPECT_EQ(source.CollectRecordings().size(), 1u);
    ASSERT_FALSE(window.told.empty());
    EXPECT_EQ(window.told.front(), "002_093100A_M.MP4: cannot be read: not a regular file");
}

} // namespace
