// The joining engine on generated recordings, checked with our own box reader
// and independently with libavformat / libavcodec.
#include "MediaProbe.h"
#include "TestSupport.h"
#include "playcore/ByteOrder.h"
#include "playcore/MovieProbe.h"
#include "playcore/MultiMovie.h"
#include "synth/Synth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

using namespace playcore;
namespace fs = std::filesystem;

namespace {

// Builds synthetic recording options: the Main camera gets 96×96 frames, any other camera gets
// 128×72. The seed is startSecond + 1, so parts starting at seconds 0, 2 and 4 get seeds 1, 3 and
// 5 and different content.
synth::RecordingOptions Options(synth::Camera camera, double seconds, int startSecond) {
    synth::RecordingOptions o;
    o.camera = camera;
    o.width = camera == synth::Camera::Main ? 96 : 128;
    o.height = camera == synth::Camera::Main ? 96 : 72;
    o.durationSec = seconds;
    o.start.second = startSecond;
    o.seed = static_cast<uint32_t>(startSecond + 1);
    return o;
}

// A write failure is only a non-fatal expectation, so the path is returned either way and the
// caller goes on to fail at the join.
std::string Make(const testsupport::TempDir& dir, const std::string& name,
                 const synth::RecordingOptions& o) {
    const std::string path = (dir / name).string();
    std::string error;
    EXPECT_TRUE(synth::WriteRecording(path, o, &error)) << error;
    return path;
}

// Entries of a 32-bit table (entry count at payload offset 4).
std::vector<uint32_t> Entries(const sTAGNODE* node, size_t firstAt, size_t width) {
    std::vector<uint32_t> out;
    // Entry i sits at firstAt + width × i. For a chunk-offset table with firstAt 8 and width 4,
    // entries are at payload bytes 8, 12, 16 and so on.
    const uint32_t n = ReadBE32(node->payload.data() + 4);
    for (uint32_t i = 0; i < n; ++i) {
        out.push_back(ReadBE32(node->payload.data() + firstAt + width * i));
    }
    return out;
}

// Reads a big-endian 32-bit value at a byte offset of the box payload.
uint32_t Field(const sTAGNODE* node, size_t at) {
    return ReadBE32(node->payload.data() + at);
}

// Runs the full join API in order: OpenFirst on the first input, MergeNext on each later one, then
// WriteJoined. The first failure copies job.error to the caller and stops.
bool Join(const std::vector<std::string>& inputs, const std::string& out, std::string* error,
          const std::atomic<bool>* cancel = nullptr) {
    sMULTIMOVIE job;
    if (!OpenFirst(job, inputs[0], "")) {
        *error = job.error;
        return false;
    }
    for (size_t i = 1; i < inputs.size(); ++i) {
        if (!MergeNext(job, inputs[i], "")) {
            *error = job.error;
            return false;
        }
    }
    std::vector<int> progress;
    // The callback turns each (v, total) report into a whole percentage. For example, v = 1 and
    // total = 2 is stored as 50.
    const bool ok = WriteJoined(
        job, out, "", 100, [&](int v, int total) { progress.push_back(v * 100 / total); }, cancel);
    *error = job.error;
    if (ok) {
        // A successful write of these inputs must report exactly 0, 50 and 100, in that order.
        EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));
    }
    ReleaseJoin(job);
    return ok;
}

// Σ count × delta of the track's time-to-sample table: its length in ticks.
int64_t StreamTicks(const std::string& path, int track) {
    // Each time-to-sample entry is 8 bytes: a sample count at 8 + 8i and a delta at 12 + 8i. For
    // example, entries (50, 512) and (1, 256) give 50×512 + 1×256 = 25856 ticks.
    std::unique_ptr<sMP4MOVIE> m = OpenMovieStructure(path);
    const sTAGNODE* stts = m->lists.stts[static_cast<size_t>(track)];
    int64_t ticks = 0;
    for (uint32_t i = 0; i < ReadBE32(stts->payload.data() + 4); ++i) {
        ticks += int64_t{ReadBE32(stts->payload.data() + 8 + 8 * i)} *
                 ReadBE32(stts->payload.data() + 12 + 8 * i);
    }
    return ticks;
}

// Every packet of every input is in the output, byte for byte, in order, and
// each part starts where the previous one ended.
void ExpectPacketsConcatenated(const std::vector<std::string>& inputs, const std::string& out) {
    // The output and every input are read with libavformat, independently of the engine's own box
    // reader.
    const testsupport::MediaFile joined = testsupport::ReadMedia(out);
    ASSERT_TRUE(joined.ok) << joined.error;
    std::vector<testsupport::MediaFile> parts;
    for (const std::string& in : inputs) {
        parts.push_back(testsupport::ReadMedia(in));
        ASSERT_TRUE(parts.back().ok) << parts.back().error;
        // Each part must have as many streams as the output, or the stream indices below would not
        // match.
        ASSERT_EQ(parts.back().streams.size(), joined.streams.size());
    }
    // For each stream, `at` walks the output's packets across all parts, and `offset` is the
    // output dts at which the current part must begin.
    for (int s = 0; s < static_cast<int>(joined.streams.size()); ++s) {
        const std::vector<testsupport::MediaPacket> got = joined.Stream(s);
        size_t at = 0;
        int64_t offset = 0;
        for (const testsupport::MediaFile& part : parts) {
            const std::vector<testsupport::MediaPacket> want = part.Stream(s);
            ASSERT_LE(at + want.size(), got.size()) << "stream " << s;
            for (size_t i = 0; i < want.size(); ++i, ++at) {
                ASSERT_EQ(got[at].data, want[i].data) << "stream " << s << " packet " << at;
                // Each input dts is rebased to start at offset. For example, input dts 1000 and
                // 1512 with offset 25600 must come out as 25600 and 26112.
                ASSERT_EQ(got[at].dts, want[i].dts - want.front().dts + offset)
                    << "stream " << s << " packet " << at;
                ASSERT_EQ(got[at].key, want[i].key) << "stream " << s << " packet " << at;
            }
            // The next part starts when this one's time-to-sample table ends.
            offset = got[at - want.size()].dts + StreamTicks(inputs[&part - parts.data()], s);
        }
        // After the last part, the cursor must be at the end of the output stream, so the join
        // added no extra packets.
        EXPECT_EQ(at, got.size()) << "stream " << s;
    }
}

} // namespace

TEST(Join, ThreeRecordingsKeepEveryPacketTableAndSensorRecord) {
    testsupport::TempDir dir;
    const std::vector<std::string> in = {
        Make(dir, "001_100000A_M.MP4", Options(synth::Camera::Main, 2.0, 0)),
        Make(dir, "002_100002A_M.MP4", Options(synth::Camera::Main, 1.6, 2)),
        Make(dir, "003_100004A_M.MP4", Options(synth::Camera::Main, 2.2, 4))};
    const std::string out = (dir / "JM03_001_100000A_M.MP4").string();
    std::string error;
    ASSERT_TRUE(Join(in, out, &error)) << error;

    ExpectPacketsConcatenated(in, out);
    // Decoding goes through libavcodec. The frame codes of the joined file must equal those of the
    // three parts laid end to end.
    const testsupport::DecodeResult decoded = testsupport::DecodeMedia(out, true);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    std::vector<int> expectedCodes;
    for (const std::string& path : in) {
        const testsupport::DecodeResult part = testsupport::DecodeMedia(path, true);
        expectedCodes.insert(expectedCodes.end(), part.frameCodes.begin(), part.frameCodes.end());
    }
    EXPECT_EQ(decoded.frameCodes, expectedCodes);

    std::vector<std::unique_ptr<sMP4MOVIE>> parts;
    for (const std::string& path : in) {
        parts.push_back(OpenMovieStructure(path));
        ASSERT_TRUE(parts.back());
    }
    std::unique_ptr<sMP4MOVIE> j = OpenMovieStructure(out);
    ASSERT_TRUE(j);
    // The output must have the same number of tracks as the first part.
    ASSERT_EQ(j->lists.stsz.size(), parts[0]->lists.stsz.size());
    for (size_t k = 0; k < j->lists.stsz.size(); ++k) {
        uint32_t samples = 0;
        uint32_t chunks = 0;
        for (const auto& p : parts) {
            // The sample count sits at payload offset 8 of the sample-size box, after
            // version/flags and the fixed sample size. The chunk count sits at offset 4 of the
            // chunk-offset box.
            samples += Field(p->lists.stsz[k], 8);
            chunks += Field(p->lists.stco[k], 4);
        }
        EXPECT_EQ(Field(j->lists.stsz[k], 8), samples) << "track " << k;
        EXPECT_EQ(Field(j->lists.stco[k], 4), chunks) << "track " << k;
    }
    // These are the duration fields of version-0 movie, track and media headers: offset 16, 20 and
    // 16. Each output duration must be the sum of the parts' durations, track by track.
    for (auto [list, at] : {std::pair{&sTYPELISTS::mvhd, 16}, std::pair{&sTYPELISTS::tkhd, 20},
                            std::pair{&sTYPELISTS::mdhd, 16}}) {
        for (size_t k = 0; k < ((*j).lists.*list).size(); ++k) {
            uint32_t sum = 0;
            for (const auto& p : parts) {
                sum += Field(((*p).lists.*list)[k], static_cast<size_t>(at));
            }
            EXPECT_EQ(Field(((*j).lists.*list)[k], static_cast<size_t>(at)), sum);
        }
    }

    // Each part keeps its place within a page (the media data is padded), so
    // the kernel can copy it without shifting bytes.
    {
        // `first` is the index, in the output's first-track chunk table, of the current part's
        // first chunk. Each part's first chunk must keep its offset modulo 4096. For example, an
        // input chunk at 4136 must land at some offset ≡ 40 (mod 4096).
        const std::vector<uint32_t> joinedChunks = Entries(j->lists.stco[0], 8, 4);
        size_t first = 0;
        for (const auto& p : parts) {
            const std::vector<uint32_t> own = Entries(p->lists.stco[0], 8, 4);
            EXPECT_EQ(joinedChunks[first] % 4096, own[0] % 4096);
            first += own.size();
        }
    }

    // The video's sync samples: each next part's first sample is entered once
    // for the join and once as its own (shifted) first entry.
    const std::vector<uint32_t> stss = Entries(j->lists.stss[0], 8, 4);
    // Sample numbers are 1-based. If part 0 has 50 samples, sample 51 is part 1's first sample and
    // must appear twice in the sync table.
    const uint32_t s0 = Field(parts[0]->lists.stsz[0], 8);
    const uint32_t s1 = s0 + Field(parts[1]->lists.stsz[0], 8);
    EXPECT_EQ(std::count(stss.begin(), stss.end(), s0 + 1), 2);
    EXPECT_EQ(std::count(stss.begin(), stss.end(), s1 + 1), 2);

    // Sensor records: every record of every part, in order, under the first
    // file's header, and the file is a complete recording again.
    std::string joinedBox = testsupport::ReadFileBytes(out);
    // A box starts 4 bytes before its type name, at its size field. rfind takes the last
    // occurrence in the file.
    const size_t gps = joinedBox.rfind("gps0") - 4;
    std::string expectedRecords;
    for (const std::string& path : in) {
        const std::string bytes = testsupport::ReadFileBytes(path);
        const size_t g = bytes.rfind("gps0") - 4;
        // The box holds a big-endian 16-bit record count at offset 40, then 79-byte records from
        // offset 42.
        const uint16_t n = ReadBE16(reinterpret_cast<const uint8_t*>(bytes.data()) + g + 40);
        expectedRecords += bytes.substr(g + 42, 79u * n);
    }
    const std::string first = testsupport::ReadFileBytes(in[0]);
    const size_t g0 = first.rfind("gps0") - 4;
    // The 32 bytes from offset 8 to 39 are compared with the first file's: these are the header
    // block that precedes the count.
    EXPECT_EQ(joinedBox.substr(gps + 8, 32), first.substr(g0 + 8, 32)); // marker + header block
    EXPECT_EQ(ReadBE16(reinterpret_cast<const uint8_t*>(joinedBox.data()) + gps + 40),
              expectedRecords.size() / 79);
    EXPECT_EQ(joinedBox.substr(gps + 42, expectedRecords.size()), expectedRecords);
    EXPECT_EQ(joinedBox.substr(joinedBox.size() - 6), "CSOEND");
    // The box size is 42 bytes before the records plus the 6-byte "CSOEND" marker, which ends the
    // file: 48 + records.
    EXPECT_EQ(ReadBE32(reinterpret_cast<const uint8_t*>(joinedBox.data()) + gps),
              48 + expectedRecords.size());
    EXPECT_TRUE(IsCompleteRecording(out));
}

// Parts of megabytes go by whole blocks straight to the disk where the file
// system allows it, their first and last partial blocks through the page
// cache: every packet must still come out byte for byte.
TEST(Join, MegabytePartsKeepEveryPacket) {
    // The file names below follow the same pattern as the other tests, with start seconds 0 and 2.
    testsupport::TempDir dir;
    std::vector<std::string> in;
    for (int k = 0; k < 2; ++k) {
        synth::RecordingOptions o = Options(synth::Camera::Main, 1.2, 2 * k);
        o.width = 256;
        o.height = 256;
        // Larger frames, crf 0 and grain 24 are the settings that keep each part's mdat above the
        // 2 MiB checked below.
        o.crf = 0;
        o.grain = 24;
        in.push_back(Make(
            dir, "00" + std::to_string(k + 1) + "_10000" + std::to_string(2 * k) + "A_M.MP4", o));
        std::unique_ptr<sMP4MOVIE> m = OpenMovieStructure(in.back());
        ASSERT_TRUE(m);
        std::vector<sTAGNODE*> mdat;
        CollectNodes(m->root, "mdat", &mdat);
        ASSERT_EQ(mdat.size(), 1u);
        // A single mdat over 2 MiB spans several whole 4096-byte blocks plus partial ones at both
        // ends.
        ASSERT_GT(mdat[0]->payloadLength, 2u * 1024 * 1024) << "the part is too small to show";
    }
    const std::string out = (dir / "JM02_001_100000A_M.MP4").string();
    std::string error;
    ASSERT_TRUE(Join(in, out, &error)) << error;
    ExpectPacketsConcatenated(in, out);
}

TEST(Join, SensorRecordsNeedBothFiles) {
    testsupport::TempDir dir;
    synth::RecordingOptions without = Options(synth::Camera::Main, 2.0, 2);
    // The second part is written without a sensor-record box.
    without.gps0 = false;
    const std::string a = Make(dir, "001_100000A_M.MP4", Options(synth::Camera::Main, 2.0, 0));
    const std::string b = Make(dir, "002_100002A_M.MP4", without);
    std::string error;
    const std::string ab = (dir / "ab.MP4").string();
    ASSERT_TRUE(Join({a, b}, ab, &error)) << error;
    const std::string joined = testsupport::ReadFileBytes(ab);
    const std::string first = testsupport::ReadFileBytes(a);
    // The first file's records alone, byte for byte.
    EXPECT_EQ(joined.substr(joined.rfind("gps0") - 4), first.substr(first.rfind("gps0") - 4));

    const std::string ba = (dir / "ba.MP4").string();
    ASSERT_TRUE(Join({b, a}, ba, &error)) << error;
    // When the first file has no sensor box, the output has none, even though the second file has
    // one.
    EXPECT_EQ(testsupport::ReadFileBytes(ba).find("gps0"), std::string::npos);
    ExpectPacketsConcatenated({b, a}, ba);
}

TEST(Join, LayoutsOtherThanTheCamerasComeOutRight) {
    testsupport::TempDir dir;
    // Header first in the first file, camera layout in the second, B-frames
    // in both (composition offsets must be joined too).
    synth::RecordingOptions fast = Options(synth::Camera::Main, 2.0, 0);
    // fastStart puts the header box before the media data. Both parts carry composition offsets
    // because of B-frames.
    fast.fastStart = true;
    fast.bframes = true;
    synth::RecordingOptions plain = Options(synth::Camera::Main, 1.5, 2);
    plain.bframes = true;
    const std::string a = Make(dir, "001_100000A_M.MP4", fast);
    const std::string b = Make(dir, "002_100002A_M.MP4", plain);
    const std::string out = (dir / "out.MP4").string();
    std::string error;
    ASSERT_TRUE(Join({a, b}, out, &error)) << error;
    ExpectPacketsConcatenated({a, b}, out);
    const testsupport::DecodeResult decoded = testsupport::DecodeMedia(out, true);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    std::vector<int> expected;
    // Each part's frames are coded 0 to FrameCount − 1, so the expected codes restart at 0 for the
    // second part.
    for (int i = 0; i < synth::FrameCount(fast); ++i) {
        expected.push_back(i);
    }
    for (int i = 0; i < synth::FrameCount(plain); ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(decoded.frameCodes, expected); // presentation order kept
}

TEST(Join, RefusedJoinsSayWhyAndLeaveNothingBehind) {
    testsupport::TempDir src;
    const std::string base = Make(src, "001_100000A_M.MP4", Options(synth::Camera::Main, 2.0, 0));
    synth::RecordingOptions silent = Options(synth::Camera::Main, 2.0, 2);
    silent.audio = false;
    synth::RecordingOptions bigger = Options(synth::Camera::Main, 2.0, 2);
    bigger.width = bigger.height = 128;
    synth::RecordingOptions many = Options(synth::Camera::Main, 2.0, 2);
    // Each file holds 40000 records. Together that is 80000, which does not fit the 16-bit record
    // count, so the join must refuse with a message naming 65535.
    many.sensor.recordCount = 40000;
    synth::RecordingOptions manyToo = many;
    manyToo.start.second = 4;
    // A copy of a normal file whose chunk table is declared 64-bit.
    const std::string normal = Make(src, "002_100002A_M.MP4", Options(synth::Camera::Main, 2, 2));
    std::string bytes = testsupport::ReadFileBytes(normal);
    const size_t stco = bytes.find("stco");
    ASSERT_NE(stco, std::string::npos);
    // Only the type name changes. The table keeps its 32-bit entries but is declared as a 64-bit
    // chunk table, which the join must refuse.
    bytes.replace(stco, 4, "co64");
    testsupport::WriteFileBytes(src / "co64.MP4", bytes);

    struct Case {
        std::vector<std::string> inputs;
        const char* why;
    } cases[] = {
        {{base, Make(src, "a.MP4", silent)}, "number of tracks"},
        {{base, Make(src, "b.MP4", bigger)}, "sample description"},
        {{Make(src, "c.MP4", many), Make(src, "d.MP4", manyToo)}, "65535"},
        {{base, (src / "co64.MP4").string()}, "64-bit"},
    };
    // Each case gets a fresh output directory. Besides returning false with a message that
    // contains the expected words, the join must leave that directory empty.
    for (const Case& c : cases) {
        testsupport::TempDir out;
        std::string error;
        EXPECT_FALSE(Join(c.inputs, (out / "joined.MP4").string(), &error)) << c.why;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_TRUE(fs::is_empty(out.path())) << c.why;
    }

    // Cancelled while writing: nothing under the final name, no temporary.
    testsupport::TempDir out;
    // The flag is already set before writing starts, so WriteJoined must stop, and Join returns
    // false with nothing written.
    std::atomic<bool> cancel{true};
    std::string error;
    EXPECT_FALSE(Join({base, normal}, (out / "joined.MP4").string(), &error, &cancel));
    EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST(Join, MoveHeaderToFrontShiftsEveryChunkByTheHeaderSize) {
    testsupport::TempDir dir;
    const std::string in = Make(dir, "in.MP4", Options(synth::Camera::Main, 2.0, 0));
    const std::string out = (dir / "out.MP4").string();
    std::string error;
    ASSERT_TRUE(MoveHeaderToFront(in, out, &error)) << error;

    std::unique_ptr<sMP4MOVIE> before = OpenMovieStructure(in);
    std::unique_ptr<sMP4MOVIE> after = OpenMovieStructure(out);
    ASSERT_TRUE(before && after);
    std::vector<sTAGNODE*> moov;
    CollectNodes(before->root, "moov", &moov);
    ASSERT_EQ(moov.size(), 1u);
    // The moov box size is its payload plus the 8-byte size and type header.
    const uint32_t moovSize = static_cast<uint32_t>(moov[0]->payloadLength + 8);
    // After the move, moov is the second top-level box.
    ASSERT_EQ(after->root.children[1].typeName(), "moov");
    for (size_t k = 0; k < before->lists.stco.size(); ++k) {
        std::vector<uint32_t> a = Entries(before->lists.stco[k], 8, 4);
        std::vector<uint32_t> b = Entries(after->lists.stco[k], 8, 4);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            // The whole header now comes before the media data, so every chunk offset of every
            // track grows by exactly the moov size.
            EXPECT_EQ(b[i], a[i] + moovSize);
        }
    }
    // With a single input, every packet must be identical and its dts rebased so that the first
    // packet starts at 0.
    ExpectPacketsConcatenated({in}, out);
    // Here DecodeMedia is called without the second argument, and the result only has to decode.
    EXPECT_TRUE(testsupport::DecodeMedia(out).ok);
}
