// Paths the user points the viewer at (its command line, a drop): which
// source they open, and what is said about the ones that open nothing.
#include "playcore/PointedSource.h"

#include "RecordingFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace playcore;
using recfix::Shape;
using recfix::WriteFake;
using recfix::WritePair;
using testsupport::TempDir;
namespace fs = std::filesystem;

// Fixture: under a temporary folder SetUp lays out a card folder holding two complete recording
// pairs and one main file without a trailer, a Saved folder with one pair, and a text file.
// drives_ lists only CARD as a removable root, so only that exact folder opens as Removable; its
// subfolders open as plain folders.
class PointedPaths : public ::testing::Test {
protected:
    void SetUp() override {
        WritePair(dir_ / "CARD" / "20240501_001", "001_120000A");
        WritePair(dir_ / "CARD" / "20240501_001", "002_120100G");
        // This file without a trailer is the one later reported as not a complete recording.
        WriteFake(dir_ / "CARD" / "20240501_001" / "003_120200A_M.MP4", Shape::NoTrailer);
        WritePair(dir_ / "Saved", "004_130000M");
        testsupport::WriteFileBytes(dir_ / "notes.txt", "not a movie");
        drives_.roots = {(dir_ / "CARD").string()};
        drives_.lastIndex = 0;
    }
    // Joins a relative path onto the temporary folder, so every expected path is absolute.
    std::string P(const std::string& relative) const { return (dir_ / relative).string(); }

    TempDir dir_;
    RemovableDrives drives_;
};

// Each case points at one path and checks the kind chosen and the path stored. The stored path is
// normalized: "Saved/../CARD/" becomes CARD, which matches the listed root and so opens as
// Removable, not Folder.
TEST_F(PointedPaths, EachKindOfSource) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        SourceKind kind;
        std::string path;
    };
    const std::string recording = P("CARD/20240501_001/001_120000A_M.MP4");
    const std::vector<Case> cases = {
        {"a folder", {P("Saved")}, SourceKind::Folder, P("Saved")},
        {"a folder with a trailing slash", {P("Saved") + "/"}, SourceKind::Folder, P("Saved")},
        {"a folder inside the card",
         {P("CARD/20240501_001")},
         SourceKind::Folder,
         P("CARD/20240501_001")},
        {"the card's mount point", {P("CARD")}, SourceKind::Removable, P("CARD")},
        {"the mount point, spelled loosely",
         {P("Saved/../CARD/")},
         SourceKind::Removable,
         P("CARD")},
        {"a recording file", {recording}, SourceKind::File, recording},
        {"the rear file",
         {P("Saved/004_130000M_R.MP4")},
         SourceKind::File,
         P("Saved/004_130000M_R.MP4")},
    };
    for (const Case& c : cases) {
        const PointedSource got = SourceForPaths(c.paths, drives_);
        ASSERT_TRUE(got.source) << c.name;
        EXPECT_EQ(got.source->kind, c.kind) << c.name;
        EXPECT_EQ(got.source->path, c.path) << c.name;
        // The streamed message is built only when the expectation fails, so front() is read only
        // when problems has an entry.
        EXPECT_TRUE(got.problems.empty()) << c.name << ": " << got.problems.front();
    }
}

TEST_F(PointedPaths, RelativePathsCountFromTheCurrentDirectory) {
    // The working directory is restored before any assertion, so a failing ASSERT cannot leave
    // later tests running inside the temporary folder.
    const fs::path previous = fs::current_path();
    fs::current_path(dir_.path());
    // "." resolves to the temporary folder itself, a second usable source. It is reported instead
    // of replacing Saved, the first path.
    const PointedSource got = SourceForPaths({"Saved", "."}, drives_);
    fs::current_path(previous);
    ASSERT_TRUE(got.source);
    EXPECT_EQ(got.source->path, P("Saved"));
    ASSERT_EQ(got.problems.size(), 1u); // "." is a second source
    EXPECT_NE(got.problems[0].find("one source at a time"), std::string::npos);
}

TEST_F(PointedPaths, PathsThatOpenNothingAreReportedWithTheirReason) {
    // The FIFO has a recording-like name, so it is rejected for its file type and not for its
    // name.
    ASSERT_EQ(::mkfifo(P("pipe_M.MP4").c_str(), 0644), 0);
    struct Case {
        std::string path;
        const char* why;
    };
    const std::vector<Case> cases = {
        {P("missing"), "does not exist"},
        {P("notes.txt"), "is not a recording file"},
        {P("CARD/20240501_001/003_120200A_M.MP4"), "is not a complete recording"},
        {P("pipe_M.MP4"), "is not a folder or a recording file"},
        {"/dev/null", "is not a folder or a recording file"},
    };
    for (const Case& c : cases) {
        const PointedSource got = SourceForPaths({c.path}, drives_);
        EXPECT_FALSE(got.source) << c.path;
        ASSERT_EQ(got.problems.size(), 1u) << c.path;
        // rfind with position 0 returns 0 only when the message starts with the path followed by
        // ": ".
        EXPECT_EQ(got.problems[0].rfind(c.path + ": ", 0), 0u) << got.problems[0];
        EXPECT_NE(got.problems[0].find(c.why), std::string::npos) << got.problems[0];
    }
}

TEST_F(PointedPaths, UnreadableFolderIsReported) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the superuser reads every folder";
    }
    fs::create_directories(dir_ / "Locked");
    // Permissions are restored right after the call and before any assertion, so an early return
    // never leaves the folder locked.
    fs::permissions(dir_ / "Locked", fs::perms::none);
    const PointedSource got = SourceForPaths({P("Locked")}, drives_);
    fs::permissions(dir_ / "Locked", fs::perms::owner_all);
    EXPECT_FALSE(got.source);
    ASSERT_EQ(got.problems.size(), 1u);
    EXPECT_NE(got.problems[0].find("cannot be read"), std::string::npos) << got.problems[0];
}

TEST_F(PointedPaths, FirstUsablePathDecidesAndItsPartnerComesAlong) {
    const std::string main = P("CARD/20240501_001/001_120000A_M.MP4");
    const std::string rear = P("CARD/20240501_001/001_120000A_R.MP4");
    const std::string other = P("CARD/20240501_001/002_120100G_M.MP4");

    // The missing path is reported and skipped. The main file then decides the source, and its own
    // rear file is taken along without a report.
    PointedSource got = SourceForPaths({P("missing"), main, rear}, drives_);
    ASSERT_TRUE(got.source);
    EXPECT_EQ(got.source->path, main);
    ASSERT_EQ(got.problems.size(), 1u); // only the missing one
    EXPECT_NE(got.problems[0].find("does not exist"), std::string::npos);

    // Once a source is chosen, each later usable path is reported as "not opened", in the order
    // given.
    got = SourceForPaths({main, other, P("Saved")}, drives_);
    ASSERT_TRUE(got.source);
    EXPECT_EQ(got.source->path, main);
    ASSERT_EQ(got.problems.size(), 2u);
    EXPECT_EQ(got.problems[0].rfind(other + ": not opened", 0), 0u) << got.problems[0];
    EXPECT_EQ(got.problems[1].rfind(P("Saved") + ": not opened", 0), 0u) << got.problems[1];

    // Neither an empty list nor an empty string opens a source.
    EXPECT_FALSE(SourceForPaths({}, drives_).source);
    EXPECT_FALSE(SourceForPaths({""}, drives_).source);
}

} // namespace
