// brivona-tool convert: the output name, the refusal to replace without
// --yes, the overlay option, and the errors that leave the folder as it was.
#include "TestSupport.h"
#include "synth/Synth.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Puts the built tool and the "convert" command in front of the given arguments, so each call
// passes only the options, the source and the output folder.
testsupport::RunResult Convert(std::vector<std::string> args) {
    args.insert(args.begin(), {testsupport::BuiltProgram("brivona-tool"), "convert"});
    return testsupport::Run(args);
}

TEST(ConvertCommand, WritesTheNamedOutputAndAsksBeforeReplacingIt) {
    testsupport::TempDir dir;
    const std::string src = (dir / "005_093000M_M.MP4").string();
    synth::RecordingOptions o;
    o.width = 128;
    o.height = 128;
    o.durationSec = 0.5;
    std::string error;
    ASSERT_TRUE(synth::WriteRecording(src, o, &error)) << error;
    fs::create_directories(dir / "up");
    const std::string folder = (dir / "up").string();
    // The expected output is the source's file name with "YM01_" in front, written into the given
    // folder.
    const std::string out = folder + "/YM01_005_093000M_M.MP4";

    testsupport::RunResult r = Convert(
        {"--mask", "100,400,300,500", "--mask", "0,0,10,10", "--mute", "--progress", src, folder});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");
    const int frames = synth::FrameCount(o);
    // With --progress, stderr reports frames done out of the total, so "N/N" with N the
    // synthesized frame count shows that every frame was converted.
    EXPECT_NE(r.err.find(std::to_string(frames) + "/" + std::to_string(frames)), std::string::npos)
        << r.err;
    const std::string first = testsupport::ReadFileBytes(out);
    EXPECT_FALSE(first.empty());

    // Without --yes an existing output is refused with exit 2, and its bytes must still equal the
    // first run's.
    r = Convert({src, folder});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("同名のアップロード変換済みファイルが存在します。"), std::string::npos)
        << r.err;
    EXPECT_EQ(testsupport::ReadFileBytes(out), first);

    r = Convert({"--yes", src, folder});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // After the replacement the folder holds only the one output, with no extra file beside it.
    EXPECT_EQ(testsupport::FileNamesIn(dir / "up"),
              std::vector<std::string>{fs::path(out).filename()});
    // Kept so the overlay run below can be compared against a conversion without an overlay.
    const std::string plain = testsupport::ReadFileBytes(out);

    // The overlay changes the pictures (what it draws is read back in the
    // engine's tests); an unknown item is a usage error that writes nothing.
    r = Convert({"--yes", "--overlay", "time,speed,g", src, folder});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(testsupport::ReadFileBytes(out), plain);
    r = Convert({"--yes", "--overlay", "time,altitude", src, folder});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("bad overlay"), std::string::npos) << r.err;
}

TEST(ConvertCommand, RefusesBadArgumentsAndMissingFilesWithoutWriting) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "up");
    const std::string folder = (dir / "up").string();
    // A mask with three numbers and a call with a single argument are both usage errors (exit 2).
    EXPECT_EQ(Convert({"--mask", "1,2,3", "x.MP4", folder}).exitCode, 2);
    EXPECT_EQ(Convert({"only-one-argument"}).exitCode, 2);
    // Named like a recording but not a movie, so conversion fails (exit 1), just as it does for
    // the missing file.
    testsupport::WriteFileBytes(dir / "006_M.MP4", "not a movie at all");
    for (const std::string& in : {(dir / "missing_M.MP4").string(), (dir / "006_M.MP4").string()}) {
        const testsupport::RunResult r = Convert({in, folder});
        EXPECT_EQ(r.exitCode, 1) << in;
        EXPECT_NE(r.err.find("動画の変換に失敗しました。"), std::string::npos) << r.err;
    }
    // No failed call may leave anything in the output folder.
    EXPECT_TRUE(testsupport::FileNamesIn(dir / "up").empty());
}

} // namespace
