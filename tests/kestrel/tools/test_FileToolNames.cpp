/*
 * Checks the file-name rules of the file tools by comparing the returned paths with expected
 * strings. SnapshotPath's cases sit in one table, each compared in turn; RearSnapshotPath and
 * UploadConvertedPath are checked on single names.
 */
#include "tools/FileToolNames.h"

#include <gtest/gtest.h>

using namespace kestrel;

TEST(FileToolNames, SnapshotPaths) {
    struct Case {
        std::string folder;
        std::string name;
        int serial;
        long long frame;
        std::string path;
    };
    // Worked case: folder "/home/u/Pictures" and "001_120000A_M.MP4" with serial 7 and frame 1234
    // give the folder, its last component, the name without extension, "007" and "001234", then
    // "_M.jpg". A trailing slash gives the same result, and frame -1 returns the folder alone.
    const std::vector<Case> cases = {
        {"/home/u/Pictures", "001_120000A_M.MP4", 7, 1234,
         "/home/u/Pictures/Pictures-001_120000A_M-007_001234_M.jpg"},
        {"/home/u/Pictures/", "001_120000A_M.MP4", 7, 1234,
         "/home/u/Pictures/Pictures-001_120000A_M-007_001234_M.jpg"},
        // A card's mount point names the file by its last component.
        {"/media/u/SDCARD", "JM05_001_120000A_M.MP4", 1234, 0,
         "/media/u/SDCARD/SDCARD-JM05_001_120000A_M-1234_000000_M.jpg"},
        {"/", "002_120100A_R.MP4", 3, 5, "/-002_120100A_R-003_000005_M.jpg"},
        {"/tmp", "noextension", 1, 1, "/tmp/tmp--001_000001_M.jpg"},
        {"/tmp", "001_120000A_M.MP4", 1, -1, "/tmp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SnapshotPath(c.folder, c.name, c.serial, c.frame), c.path) << c.folder;
    }
    EXPECT_EQ(RearSnapshotPath("/p/P-001_120000A_M-007_001234_M.jpg"),
              "/p/P-001_120000A_M-007_001234_R.jpg");
}

TEST(FileToolNames, UploadConvertedName) {
    EXPECT_EQ(UploadConvertedPath("/out/JM05_001_120000A_M.MP4"), "/out/YM05_001_120000A_M.MP4");
    // Only a file name starting with J converts; a J on a folder earlier in the path does not
    // count, and "" maps to "".
    EXPECT_EQ(UploadConvertedPath("/Jout/001_120000A_M.MP4"), "");
    EXPECT_EQ(UploadConvertedPath(""), "");
}
