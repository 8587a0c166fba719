// The converter's decoder set-up: hardware decoding asked for where no device
// can be used ends in software, with the same pictures.
#include "MediaProbe.h"
#include "PictureCopy.h"
#include "TestSupport.h"
#include "player/MovieConverter.h"
#include "synth/Synth.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Hardware decoding asked for on a machine without a usable device: the
// conversion decodes in software without a word and writes the same pictures.
// No device node at all, and nodes that exist but open no device (the
// converter once skipped the node check and had no way back to software).
TEST(ConverterDecoding, HardwareDecodingFallsBackToSoftwareSilently) {
    av_log_set_level(AV_LOG_ERROR);
    testsupport::TempDir out;
    const std::string source = (out.path() / "001_093000A_M.MP4").string();
    synth::RecordingOptions o;
    o.width = 256;
    o.height = 256;
    o.durationSec = 1.0;
    std::string error;
    ASSERT_TRUE(synth::WriteRecording(source, o, &error)) << error;

    auto run = [&](bool hardware, const fs::path& deviceRoot, const std::string& folder,
                   PictureCopy* tenth) {
        fs::create_directories(out.path() / folder);
        player::ConvertRequest r;
        r.sourcePath = source;
        r.outputPath = player::ConvertedName((out.path() / folder).string(), source);
        r.hardwareDecode = hardware;
        r.deviceRoot = deviceRoot;
        r.pictureSink = [&](const player::ConvertedPicture& p) {
            if (p.index == 10) {
                *tenth = CopyPicture(p.picture);
            }
        };
        return player::ConvertMovie(r);
    };
    PictureCopy software;
    const player::ConvertResult plain = run(false, player::kDeviceNodeRoot, "plain", &software);
    ASSERT_EQ(plain.status, player::ConvertStatus::Success) << plain.error;
    ASSERT_FALSE(software.y.empty());

    const fs::path bare = out.path() / "no-nodes";
    const fs::path fake = out.path() / "dead-nodes";
    fs::create_directories(bare);
    fs::create_directories(fake / "dri");
    testsupport::WriteFileBytes(fake / "dri" / "renderD128", "");
    testsupport::WriteFileBytes(fake / "nvidiactl", "");
    // Nodes that open nothing only prove the fallback where no real device
    // could answer in their place.
    const bool noRealDevice = !fs::exists("/dev/dri") && !fs::exists("/dev/nvidiactl");
    for (const fs::path& root : {bare, fake}) {
        SCOPED_TRACE(root.filename().string());
        const std::string folder = "out-" + root.filename().string();
        PictureCopy tenth;
        const player::ConvertResult result = run(true, root, folder, &tenth);
        ASSERT_EQ(result.status, player::ConvertStatus::Success) << result.error;
        if (root == bare || noRealDevice) {
            EXPECT_EQ(result.stats.decoder, plain.stats.decoder);
        }
        EXPECT_EQ(tenth.y, software.y);
        EXPECT_EQ(tenth.u, software.u);
        EXPECT_EQ(tenth.v, software.v);
        const testsupport::MediaFile written =
            testsupport::ReadMedia(player::ConvertedName((out.path() / folder).string(), source));
        ASSERT_TRUE(written.ok) << written.error;
        EXPECT_EQ(result.stats.frames, plain.stats.frames);
        EXPECT_EQ(written.Stream(0).size(), static_cast<size_t>(plain.stats.frames));
    }
}

} // namespace
