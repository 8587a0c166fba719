// Settings files the viewer must not write: a link planted in the start
// folder, a file the user made read-only, a read-only folder. Each keeps its
// bytes (and the link's target its own), the refusal is one stderr line, and
// a SettingsSession keeps the value for the rest of the session.
#include "playcore/Settings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace playcore;
namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

const char kOld[] = "[DISPLAY]\nVOLUME=1\n";

struct Case {
    const char* what;
    bool needsRoot;
    // Prepares the start folder (holding kOld in the settings file, or a link
    // to `outside`); returns false when it cannot be set up.
    std::function<bool(const fs::path& start, const fs::path& outside)> prepare;
    // Undoes what must be undone before the folders are removed.
    std::function<void(const fs::path& start)> cleanup;
    const char* reason; // in the stderr line
};

TEST(SettingsWrites, RefusedFilesKeepTheirBytesAndTheSessionKeepsTheValue) {
    const Case cases[] = {
        {"link to a file elsewhere", false,
         [](const fs::path& start, const fs::path& outside) {
             WriteFileBytes(outside, kOld);
             fs::create_symlink(outside, SettingsFilePath(start));
             return true;
         },
         nullptr, "symbolic link"},
        {"dangling link", false,
         [](const fs::path& start, const fs::path& outside) {
             fs::create_symlink(outside, SettingsFilePath(start));
             return true;
         },
         nullptr, "symbolic link"},
        {"read-only file", false,
         [](const fs::path& start, const fs::path&) {
             WriteFileBytes(SettingsFilePath(start), kOld);
             return ::chmod(SettingsFilePath(start).c_str(), 0444) == 0;
         },
         nullptr, "read-only"},
        {"read-only folder", true,
         [](const fs::path& start, const fs::path&) {
             if (::mount("tmpfs", start.c_str(), "tmpfs", 0, "size=64k") != 0) {
                 return false;
             }
             WriteFileBytes(SettingsFilePath(start), kOld);
             return ::mount(nullptr, start.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
         },
         [](const fs::path& start) { ::umount2(start.c_str(), MNT_DETACH); }, "Read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) {
            std::printf("skipped '%s': needs root to mount a read-only tmpfs\n", c.what);
            continue;
        }
        TempDir start;
        TempDir other;
        const fs::path outside = other / "private.ini";
        ASSERT_TRUE(c.prepare(start.path(), outside));
        const std::string before = ReadFileBytes(outside);
        const std::string settingsBefore = ReadFileBytes(SettingsFilePath(start.path()));

        SettingsSession session(start.path());
        // Read through a link (or the file) as ever.
        EXPECT_EQ(session.Read("DISPLAY", "VOLUME"),
                  before.empty() && settingsBefore.empty() ? "" : "1");
        ::testing::internal::CaptureStderr();
        std::string error;
        EXPECT_FALSE(WriteSetting(start.path(), "DISPLAY", "VOLUME", "7", &error));
        const std::string line = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_NE(line.find("DISPLAY/VOLUME"), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;

        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(session.WriteNumber("DISPLAY", "VOLUME", 9));
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(session.Read("DISPLAY", "VOLUME"), "9");
        EXPECT_EQ(session.Read("display", "volume"), "9"); // keys match without case
        // Nothing changed on the disk, in the folder or behind the link.
        EXPECT_EQ(ReadFileBytes(outside), before);
        EXPECT_EQ(ReadFileBytes(SettingsFilePath(start.path())), settingsBefore);
        EXPECT_EQ(testsupport::FileNamesIn(start.path()),
                  std::vector<std::string>{settings::kFileName});
        if (c.cleanup) {
            c.cleanup(start.path());
        }
    }
}

TEST(SettingsWrites, ASessionForgetsAKeptValueOnceAWriteSucceeds) {
    TempDir start;
    const fs::path file = SettingsFilePath(start.path());
    WriteFileBytes(file, kOld);
    ::chmod(file.c_str(), 0444);
    SettingsSession session(start.path());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(session.Write("DISPLAY", "VOLUME", "5"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(session.Read("DISPLAY", "VOLUME"), "5");
    EXPECT_EQ(session.Read("DISPLAY", "ASPECT"), ""); // other keys come from the file

    ::chmod(file.c_str(), 0644); // the user gives the permission back
    EXPECT_TRUE(session.Write("DISPLAY", "VOLUME", "6"));
    EXPECT_EQ(ReadSetting(start.path(), "DISPLAY", "VOLUME"), "6");
    WriteFileBytes(file, kOld); // changed by another copy of the program
    EXPECT_EQ(session.Read("DISPLAY", "VOLUME"), "1");
    // A text the file cannot hold is refused and not kept either.
    EXPECT_FALSE(session.Write("DISPLAY", "VOLUME", "a\nb"));
    EXPECT_EQ(session.Read("DISPLAY", "VOLUME"), "1");
}

TEST(SettingsWrites, AFifoUnderTheNameNeverBlocks) {
    TempDir start;
    ASSERT_EQ(::mkfifo(SettingsFilePath(start.path()).c_str(), 0644), 0);
    EXPECT_EQ(ReadSetting(start.path(), "DISPLAY", "VOLUME"), "");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteSetting(start.path(), "DISPLAY", "VOLUME", "1"));
    ::testing::internal::GetCapturedStderr();
}

} // namespace
