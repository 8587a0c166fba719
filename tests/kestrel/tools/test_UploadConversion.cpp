// The upload conversion command's worker part: output name, the space check
// against the output's folder, and a run stopped through the tool's cancel.
#include "TestSupport.h"
#include "synth/Synth.h"
#include "tools/UploadConversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/mount.h>
#include <unistd.h>

using namespace kestrel;

namespace {

TEST(UploadConversion, NameSpaceAndCancel) {
    testsupport::TempDir dir;
    const std::string src = (dir / "001_093000A_M.MP4").string();
    synth::RecordingOptions o;
    o.width = 128;
    o.height = 128;
    o.durationSec = 1.0;
    std::string error;
    ASSERT_TRUE(synth::WriteRecording(src, o, &error)) << error;
    EXPECT_EQ(UploadOutputPath("/media/up", "001_093000A_M.MP4"),
              "/media/up/YM01_001_093000A_M.MP4");

    std::string why;
    EXPECT_TRUE(HasRoomForConversion(src, dir.path().string(), &why)) << why;
    EXPECT_FALSE(HasRoomForConversion((dir / "gone.MP4").string(), dir.path().string(), &why));
    const std::filesystem::path small = dir / "small";
    std::filesystem::create_directories(small);
    if (::geteuid() == 0 && ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") == 0) {
        // One second at 80 Mbit/s is 10 MB: a 1 MB folder cannot take it,
        // however small the source file is.
        EXPECT_FALSE(HasRoomForConversion(src, small.string(), &why));
        EXPECT_NE(why.find("space"), std::string::npos);
        ::umount(small.c_str());
    }

    UploadConversionJob job;
    job.mainPath = src;
    job.outputPath = UploadOutputPath((dir / "out").string(), "001_093000A_M.MP4");
    std::filesystem::create_directories(dir / "out");
    std::atomic<bool> running{true};
    std::int64_t last = -1;
    const int status = RunUploadConversion(
        job,
        [&](std::int64_t value, std::int64_t) {
            last = value;
            if (value >= 3) {
                running = false;
            }
        },
        [&] { return !running.load(); }, &error);
    EXPECT_EQ(status, 2);
    EXPECT_GE(last, 3);
    EXPECT_TRUE(testsupport::FileNamesIn(dir / "out").empty());

    running = true;
    job.progressBase = 10;
    std::vector<std::int64_t> values;
    EXPECT_EQ(RunUploadConversion(
                  job, [&](std::int64_t value, std::int64_t) { values.push_back(value); },
                  [&] { return !running.load(); }, &error),
              0)
        << error;
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), synth::FrameCount(o) / 10); // starts at the base's share
    EXPECT_EQ(values.back(), synth::FrameCount(o));
}

} // namespace
