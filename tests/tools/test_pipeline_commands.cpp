// brivona-tool snapshot, playbench and seekbench as a user runs them: outputs, their
// formats and sizes, the figures printed, and the errors. They need a display
// (scripts/test runs the tests under xvfb-run).
#include "TestSupport.h"

#include "synth/Synth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using testsupport::BuiltProgram;
using testsupport::ReadFileBytes;
using testsupport::TempDir;

// Each test gets a fresh folder holding a synthesized rear-camera movie of 160x96 at 25 fps for 2
// s, so 50 frames numbered 0 to 49; without DISPLAY or WAYLAND_DISPLAY the test is skipped before
// anything is written.
class PipelineCommands : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        }
        synth::RecordingOptions o;
        o.camera = synth::Camera::Rear;
        o.width = 160;
        o.height = 96;
        o.fps = 25.0;
        o.durationSec = 2.0;
        std::string error;
        ASSERT_TRUE(synth::WriteRecording(movie_, o, &error)) << error;
    }
    TempDir dir_;
    // Built from dir_, so dir_ must stay declared above it: members are initialized in declaration
    // order.
    std::string movie_ = (dir_ / "rear.mp4").string();
    std::string tool_ = BuiltProgram("brivona-tool");
};

// Reads the four bytes at `at` as one big-endian number, each cast to uint8_t first so a char
// above 0x7F does not sign-extend; bytes 00 00 00 C8 give 200. The caller checks that at + 3 lies
// inside b.
uint32_t BigEndian32(const std::string& b, size_t at) {
    return (uint32_t{static_cast<uint8_t>(b[at])} << 24) |
           (uint32_t{static_cast<uint8_t>(b[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(b[at + 2])} << 8) |
           uint32_t{static_cast<uint8_t>(b[at + 3])};
}

TEST_F(PipelineCommands, SnapshotWritesPngOrJpegAtTheViewsSize) {
    const std::string png = (dir_ / "view.png").string();
    auto r =
        testsupport::Run({tool_, "snapshot", "--size", "200x120", "--frame", "20", movie_, png});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = ReadFileBytes(png);
    ASSERT_GT(bytes.size(), 24u);
    // A PNG starts with an eight-byte signature whose bytes 1 to 3 spell PNG, then the IHDR
    // chunk's four-byte length and type, so width sits at 16 and height at 20: the requested
    // 200x120, not the movie's 160x96.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_EQ(BigEndian32(bytes, 16), 200u);
    EXPECT_EQ(BigEndian32(bytes, 20), 120u);

    const std::string jpg = (dir_ / "view.jpg").string();
    r = testsupport::Run({tool_, "snapshot", "--frame", "5", movie_, jpg});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string jpeg = ReadFileBytes(jpg);
    ASSERT_GT(jpeg.size(), 3u);
    // Without --size the JPEG is only checked for its start-of-image marker FF D8.
    EXPECT_EQ(static_cast<uint8_t>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(jpeg[1]), 0xD8);
}

TEST_F(PipelineCommands, SnapshotErrors) {
    const std::string out = (dir_ / "x.jpg").string();
    // Bad usage (no output path, an unknown mode, a zero width) exits 2; a missing movie or an
    // output folder that does not exist exits 1.
    EXPECT_EQ(testsupport::Run({tool_, "snapshot", movie_}).exitCode, 2);
    EXPECT_EQ(testsupport::Run({tool_, "snapshot", "--mode", "9", movie_, out}).exitCode, 2);
    EXPECT_EQ(testsupport::Run({tool_, "snapshot", "--size", "0x5", movie_, out}).exitCode, 2);
    EXPECT_EQ(testsupport::Run({tool_, "snapshot", (dir_ / "none.mp4").string(), out}).exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(out)) << "nothing is left behind on failure";
    EXPECT_EQ(
        testsupport::Run({tool_, "snapshot", movie_, (dir_ / "no" / "such" / "dir.jpg").string()})
            .exitCode,
        1);
}

TEST_F(PipelineCommands, PlaybenchPrintsItsFigures) {
    const auto r =
        testsupport::Run({tool_, "playbench", movie_, "--seconds", "3", "--size", "320x192"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* key : {"\"presented\"", "\"late\"", "\"dropped\"", "\"fps\"",
                            "\"decode_ms_p50\"", "\"draw_ms_p50\"", "\"cpu_s\""}) {
        EXPECT_NE(r.out.find(key), std::string::npos) << key << " in " << r.out;
    }
    // The whole 2 s movie is played: about 50 pictures.
    const size_t at = r.out.find("\"presented\"");
    ASSERT_NE(at, std::string::npos);
    // Reads the number after the first colon following the key; --seconds 3 outlasts the 2 s
    // movie, so all 50 frames can be presented, and the floor of 40 leaves room for late or
    // dropped ones.
    const int presented = std::atoi(r.out.c_str() + r.out.find(':', at) + 1);
    EXPECT_GE(presented, 40);
    EXPECT_LE(presented, 50);
    EXPECT_EQ(testsupport::Run({tool_, "playbench"}).exitCode, 2);
}

TEST_F(PipelineCommands, SeekbenchTimesBothSidesForEveryTarget) {
    const auto r = testsupport::Run(
        {tool_, "seekbench", movie_, "--frames", "0,24,49", "--rounds", "2", "--size", "320x192"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* key : {"\"frame\": 0", "\"frame\": 24", "\"frame\": 49", "\"ratio\""}) {
        EXPECT_NE(r.out.find(key), std::string::npos) << key << " in " << r.out;
    }
    const size_t at = r.out.find("\"player_ms_p50\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::atof(r.out.c_str() + r.out.find(':', at) + 1), 0.0);
    // A frame past the end and a bad list are refused.
    EXPECT_EQ(testsupport::Run({tool_, "seekbench", movie_, "--frames", "50"}).exitCode, 2);
    EXPECT_EQ(testsupport::Run({tool_, "seekbench", movie_, "--frames", "3,x"}).exitCode, 2);
}

} // namespace
