// The clipping engine on generated recordings: every packet of the range the
// source's own (read back by libavformat), the first frame a key frame and
// every frame decodable, tables and durations that add up, the sensor records
// of the span, and outputs that appear both or neither.
#include "MediaProbe.h"
#include "TestSupport.h"
#include "playcore/ByteOrder.h"
#include "playcore/ClipAcross.h"
#include "playcore/MovieClip.h"
#include "playcore/MovieProbe.h"
#include "playcore/Mp4Movie.h"
#include "playcore/MultiMovie.h"
#include "synth/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <sys/mount.h>
#include <unistd.h>

using namespace playcore;
namespace fs = std::filesystem;

namespace {

// Each test generates recordings with synth, clips them with MovieClip (Open, then Plan, then
// Write), and passes the output to ExpectClipOf. ExpectClipOf checks the clip against the ClipPart
// the engine planned: packets read back from source and clip, decoded frame codes, the box tables
// parsed by OpenMovieStructure, and the copied sensor box. ClipOne copies the planned part out of
// mainPart() before writing. The later tests join clips with OpenFirst, MergeNext and WriteJoined
// or with WriteClipAcross, and check that refused, cancelled or failing writes leave no file
// behind. Every generated recording lasts this many seconds unless a test changes durationSec.
constexpr double kRecordingSec = 4.0;

// The main camera gets a 128x128 picture with audio; the rear camera gets 128x72 with no audio, so
// its recordings hold only a video stream.
synth::RecordingOptions Options(synth::Camera camera) {
    synth::RecordingOptions o;
    o.camera = camera;
    o.width = 128;
    o.height = camera == synth::Camera::Main ? 128 : 72;
    o.durationSec = kRecordingSec;
    o.audio = camera == synth::Camera::Main;
    return o;
}

// A failed write is an EXPECT, not an ASSERT, so the path is returned either way and the caller's
// later Open reports the missing file.
std::string Make(const testsupport::TempDir& dir, const std::string& name,
                 const synth::RecordingOptions& o) {
    const std::string path = (dir / name).string();
    std::string error;
    EXPECT_TRUE(synth::WriteRecording(path, o, &error)) << error;
    return path;
}

// Offsets are counted from the start of the box payload, so a full box's version and flags take
// bytes 0-3. That is why the entry counts below sit at offset 4.
uint32_t Field(const sTAGNODE* node, size_t at) {
    return ReadBE32(node->payload.data() + at);
}

// The "gps0" box of a file (the camera's is the last box), or "".
std::string SensorBox(const std::string& bytes) {
    // rfind picks the last "gps0". The four bytes before the type are the box size, so the
    // substring starts there and keeps the size field. The at < 4 guard covers a match too close
    // to the start to have one.
    const size_t at = bytes.rfind("gps0");
    return at == std::string::npos || at < 4 ? "" : bytes.substr(at - 4);
}

// Presentation rank of each packet of a stream (its frame's index).
std::vector<int> PresentationRanks(const std::vector<testsupport::MediaPacket>& packets) {
    // With B-frames, decode order and presentation order differ. A packet's rank is the position
    // of its pts in the sorted list. For example, pts {0, 300, 100, 200} give ranks {0, 3, 1, 2}.
    // Equal pts share the rank of the first of them.
    std::vector<int64_t> pts;
    for (const auto& p : packets) {
        pts.push_back(p.pts);
    }
    std::vector<int64_t> sorted = pts;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> ranks;
    for (int64_t v : pts) {
        ranks.push_back(
            static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin()));
    }
    return ranks;
}

// Everything a clip of `source` must be, checked against what the engine
// planned: the packets, the decoded frames, the tables and the sensor box.
void ExpectClipOf(const std::string& source, const std::string& clip, const ClipPart& part,
                  const ClipRange& range) {
    SCOPED_TRACE(clip);
    const testsupport::MediaFile src = testsupport::ReadMedia(source);
    const testsupport::MediaFile out = testsupport::ReadMedia(clip);
    ASSERT_TRUE(src.ok && out.ok) << src.error << out.error;
    ASSERT_EQ(out.streams.size(), src.streams.size());
    ASSERT_EQ(part.tracks.size(), src.streams.size());
    std::vector<int> expectedCodes;
    for (size_t s = 0; s < src.streams.size(); ++s) {
        const auto want = src.Stream(static_cast<int>(s));
        const auto got = out.Stream(static_cast<int>(s));
        const ClipTrack& t = part.tracks[s];
        // The clip holds exactly the planned number of packets per stream, and the planned run
        // must lie inside the source's packets.
        ASSERT_EQ(got.size(), t.samples) << "stream " << s;
        ASSERT_LE(t.firstSample + t.samples, want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const auto& w = want[t.firstSample + i];
            // On a mismatch the hash comparison fails first and prints two numbers rather than
            // whole packets; the byte comparison after it settles equality.
            ASSERT_EQ(std::hash<std::string>{}(got[i].data), std::hash<std::string>{}(w.data))
                << "stream " << s << " packet " << i;
            ASSERT_EQ(got[i].data, w.data);
            // Decode timestamps are shifted so that the first kept packet starts at zero; key
            // flags must carry over unchanged.
            ASSERT_EQ(got[i].dts, w.dts - want[t.firstSample].dts);
            ASSERT_EQ(got[i].key, w.key);
        }
        if (std::string(t.handler) == "vide") {
            ASSERT_FALSE(got.empty());
            EXPECT_TRUE(got.front().key) << "a clip starts at a key frame";
            // Each kept frame shows the picture it showed in the source.
            const testsupport::DecodeResult whole = testsupport::DecodeMedia(source, true);
            ASSERT_TRUE(whole.ok) << whole.error;
            const std::vector<int> ranks = PresentationRanks(want);
            for (size_t i = t.firstSample; i < t.firstSample + t.samples; ++i) {
                expectedCodes.push_back(whole.frameCodes.at(static_cast<size_t>(ranks[i])));
            }
            std::sort(expectedCodes.begin(), expectedCodes.end());
            // The kept span holds the range (as far as the recording goes).
            EXPECT_LE(part.keptFromSec, std::max(0.0, range.fromSec) + 1e-6);
            EXPECT_GE(part.keptToSec + 1e-6, std::min(range.toSec, src.durationSec - 0.002));
        }
    }
    const testsupport::DecodeResult decoded = testsupport::DecodeMedia(clip, true);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // Without a video stream, expectedCodes stays empty and the clip must decode to no frame
    // codes.
    EXPECT_EQ(decoded.frameCodes, expectedCodes);

    // Tables and durations: counts agree everywhere, each duration is the
    // sum of what it covers.
    std::unique_ptr<sMP4MOVIE> m = OpenMovieStructure(clip);
    ASSERT_TRUE(m);
    // Index 1 is the second top-level box, so the movie header must come straight after the first
    // box, ahead of the media data.
    ASSERT_EQ(m->root.children[1].typeName(), "moov") << "header first";
    uint64_t longestTrack = 0;
    for (size_t k = 0; k < part.tracks.size(); ++k) {
        const sTAGNODE* stsz = m->lists.stsz[k];
        const sTAGNODE* stts = m->lists.stts[k];
        const sTAGNODE* stsc = m->lists.stsc[k];
        const sTAGNODE* stco = m->lists.stco[k];
        // In stsz the sample count follows version/flags and the default sample size, at payload
        // offset 8.
        EXPECT_EQ(Field(stsz, 8), part.tracks[k].samples);
        uint64_t timed = 0;
        uint64_t ticks = 0;
        // stts entries are 8 bytes: a sample count and a delta. For example, entries (30, 1000)
        // and (1, 500) give 31 samples and 30500 ticks. The ticks must equal the mdhd duration at
        // payload offset 16.
        for (uint32_t e = 0; e < Field(stts, 4); ++e) {
            timed += Field(stts, 8 + 8 * e);
            ticks += uint64_t{Field(stts, 8 + 8 * e)} * Field(stts, 12 + 8 * e);
        }
        EXPECT_EQ(timed, part.tracks[k].samples);
        EXPECT_EQ(Field(m->lists.mdhd[k], 16), ticks);
        uint64_t inChunks = 0;
        // stsc entries are 12 bytes: a first chunk, samples per chunk and a description index.
        // Each entry runs up to the next entry's first chunk; the last runs to chunks + 1. For
        // example, with 5 chunks and entries (1, 2) and (4, 3): 3*2 + 2*3 = 12 samples.
        const uint32_t chunks = Field(stco, 4);
        for (uint32_t e = 0; e < Field(stsc, 4); ++e) {
            const uint32_t firstChunk = Field(stsc, 8 + 12 * e);
            const uint32_t next = e + 1 < Field(stsc, 4) ? Field(stsc, 20 + 12 * e) : chunks + 1;
            inChunks += uint64_t{next - firstChunk} * Field(stsc, 12 + 12 * e);
        }
        EXPECT_EQ(inChunks, part.tracks[k].samples);
        const sTAGNODE* elst = m->lists.elst[k];
        uint64_t edits = 0;
        // elst entries are 12 bytes with the segment duration first. Their sum must equal the tkhd
        // duration at payload offset 20, and the longest track must equal the mvhd duration.
        for (uint32_t e = 0; e < Field(elst, 4); ++e) {
            edits += Field(elst, 8 + 12 * e);
        }
        EXPECT_EQ(Field(m->lists.tkhd[k], 20), edits);
        longestTrack = std::max(longestTrack, edits);
    }
    EXPECT_EQ(Field(m->lists.mvhd[0], 16), longestTrack);
    // The movie duration is read as milliseconds here and must match the kept span within 2 ms.
    EXPECT_NEAR(Field(m->lists.mvhd[0], 16) / 1000.0, part.keptToSec - part.keptFromSec, 0.002);

    // The sensor records whose slots meet the span, under the source's header.
    const std::string srcBox = SensorBox(testsupport::ReadFileBytes(source));
    const std::string outBox = SensorBox(testsupport::ReadFileBytes(clip));
    EXPECT_EQ(part.sensorBox, !outBox.empty());
    if (part.sensorBox) {
        const auto* sb = reinterpret_cast<const uint8_t*>(srcBox.data());
        // The records available are the smaller of the declared count and the records that
        // actually fit in the box, so a truncated box cannot push the expected range past its end.
        const uint64_t available = std::min<uint64_t>(ReadBE16(sb + 40), (srcBox.size() - 42) / 79);
        // The 1e-9 nudges stop exact tenths being lost to rounding, for example 1.2 * 10 coming
        // out as 11.999... With the span kept from 1.2 to 2.55, first is 12 and stop is ceil(25.5)
        // = 26, giving 14 records. stop is never below first.
        const uint64_t first = std::min<uint64_t>(
            static_cast<uint64_t>(std::floor(part.keptFromSec * 10 + 1e-9)), available);
        const uint64_t stop = std::max<uint64_t>(
            first, std::min<uint64_t>(static_cast<uint64_t>(std::ceil(part.keptToSec * 10 - 1e-9)),
                                      available));
        EXPECT_EQ(part.firstSensorRecord, first);
        EXPECT_EQ(part.sensorRecords, stop - first);
        EXPECT_EQ(outBox.substr(8, 32), srcBox.substr(8, 32)); // "CSODAT" and header block
        EXPECT_EQ(ReadBE16(reinterpret_cast<const uint8_t*>(outBox.data()) + 40), stop - first);
        EXPECT_EQ(outBox.substr(42, 79 * (stop - first)),
                  srcBox.substr(42 + 79 * first, 79 * (stop - first)));
        // The output box is the 42 header bytes, the kept records and 6 more bytes.
        EXPECT_EQ(outBox.size(), 48 + 79 * (stop - first));
        EXPECT_TRUE(IsCompleteRecording(clip));
    }
    // The planned outputBytes must be the exact size of the written file.
    EXPECT_EQ(fs::file_size(clip), part.outputBytes);
}

// The clip is opened without a rear camera (""). The main part is copied before Write so the
// caller keeps what was planned, and any failure's text comes from the clip's error().
bool ClipOne(const std::string& source, const ClipRange& range, const std::string& out,
             ClipPart* part, std::string* error) {
    MovieClip clip;
    if (!clip.Open(source, "") || !clip.Plan(range)) {
        *error = clip.error();
        return false;
    }
    *part = *clip.mainPart();
    if (!clip.Write(out, "", 100, nullptr)) {
        *error = clip.error();
        return false;
    }
    return true;
}

} // namespace

// Every source layout is clipped with every range into the same output name, so each Write
// replaces the previous clip.
TEST(Clip, RangesOfEveryLayoutKeepTheirPacketsAndRecords) {
    testsupport::TempDir dir;
    synth::RecordingOptions plain = Options(synth::Camera::Main);
    synth::RecordingOptions bframes = plain;
    bframes.bframes = true;
    synth::RecordingOptions fast = plain;
    fast.fastStart = true;
    fast.bframes = true;
    synth::RecordingOptions silent = plain;
    silent.audio = false;
    synth::RecordingOptions noSensor = plain;
    noSensor.gps0 = false;
    synth::RecordingOptions cutShort = plain;
    cutShort.trailer = false;
    synth::RecordingOptions sensorFirst = plain;
    sensorFirst.gps0BeforeMdat = true;
    const struct {
        const char* name;
        synth::RecordingOptions options;
    } sources[] = {{"plain", plain},
                   {"bframes", bframes},
                   {"faststart", fast},
                   {"silent", silent},
                   {"nosensor", noSensor},
                   {"cutshort", cutShort},
                   {"sensorfirst", sensorFirst}};
    const double keyFrame = 30 * synth::FrameDeltaUs(plain.fps) / 1e6; // second key frame
    const ClipRange ranges[] = {
        {0.0, 1.0},                    // from the start
        {0.5, 2.5},                    // across groups of pictures
        {1.2, 1.5},                    // inside one group of pictures
        {keyFrame, keyFrame + 0.5},    // starting on a key frame
        {2.5, 100.0},                  // to the end and past it
        {0.0, kRecordingSec},          // all of it
        {kRecordingSec - 0.05, 100.0}, // the last frame or two
    };
    for (const auto& s : sources) {
        const std::string source = Make(dir, std::string(s.name) + "_M.MP4", s.options);
        for (const ClipRange& r : ranges) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(r.fromSec) + "-" +
                         std::to_string(r.toSec));
            const std::string out = (dir / "clip.MP4").string();
            ClipPart part;
            std::string error;
            ASSERT_TRUE(ClipOne(source, r, out, &part, &error)) << error;
            ExpectClipOf(source, out, part, r);
            // A range that starts exactly on a key frame must keep from that frame, not from the
            // key frame before it.
            if (r.fromSec == keyFrame) {
                EXPECT_NEAR(part.keptFromSec, keyFrame, 1e-6) << "no earlier key frame is taken";
            }
            // A range covering the whole recording keeps every generated video frame.
            if (r.fromSec == 0 && r.toSec >= kRecordingSec) {
                EXPECT_EQ(part.tracks[0].samples,
                          static_cast<uint64_t>(synth::FrameCount(s.options)));
            }
        }
    }
}

// The fixed seed makes the ranges repeat from run to run. The three files differ in length (2, 3
// and 4 s) and in picture group size (5, 12 and 19 frames). Only file 1 has B-frames, and only
// file 2 has a fast-start layout.
TEST(Clip, RandomRangesOfRandomRecordings) {
    testsupport::TempDir dir;
    std::mt19937 random(27);
    for (int file = 0; file < 3; ++file) {
        synth::RecordingOptions o = Options(synth::Camera::Main);
        o.durationSec = 2.0 + file;
        o.gopFrames = 5 + 7 * file;
        o.bframes = file % 2 == 1;
        o.fastStart = file == 2;
        o.seed = static_cast<uint32_t>(file + 1);
        const std::string source = Make(dir, "r" + std::to_string(file) + "_M.MP4", o);
        MovieClip probe;
        ASSERT_TRUE(probe.Open(source, "")) << probe.error();
        const double end = probe.DurationSec();
        std::uniform_real_distribution<double> at(0.0, o.durationSec + 0.5);
        for (int k = 0; k < 6; ++k) {
            double a = at(random);
            double b = at(random);
            if (a > b) {
                std::swap(a, b);
            }
            // Adding 0.01 s to the end means no range is empty.
            const ClipRange r{a, b + 0.01};
            SCOPED_TRACE("file " + std::to_string(file) + " range " + std::to_string(r.fromSec) +
                         "-" + std::to_string(r.toSec));
            ClipPart part;
            std::string error;
            const std::string out = (dir / "clip.MP4").string();
            // Ranges may start past the recording; those must be refused rather than produce a
            // file.
            if (r.fromSec >= end) {
                EXPECT_FALSE(ClipOne(source, r, out, &part, &error));
                continue;
            }
            ASSERT_TRUE(ClipOne(source, r, out, &part, &error)) << error;
            ExpectClipOf(source, out, part, r);
        }
    }
}

TEST(Clip, BothCamerasAppearTogetherAndTheAskedStartIsRecorded) {
    testsupport::TempDir dir;
    const std::string main = Make(dir, "001_093000A_M.MP4", Options(synth::Camera::Main));
    const std::string rear = Make(dir, "001_093000A_R.MP4", Options(synth::Camera::Rear));
    MovieClip clip;
    ASSERT_TRUE(clip.Open(main, rear)) << clip.error();
    const ClipRange range{1.5, 3.0};
    ASSERT_TRUE(clip.Plan(range)) << clip.error();
    const std::string mainOut = (dir / "m.MP4").string();
    const std::string rearOut = (dir / "r.MP4").string();
    std::vector<int> progress;
    ASSERT_TRUE(clip.Write(mainOut, rearOut, 100, [&](int v, int) { progress.push_back(v); }))
        << clip.error();
    // With two outputs, progress is reported at the start, between the cameras and at the end.
    EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));
    ExpectClipOf(main, mainOut, *clip.mainPart(), range);
    ExpectClipOf(rear, rearOut, *clip.rearPart(), range);
    EXPECT_EQ(clip.OutputBytes(), fs::file_size(mainOut) + fs::file_size(rearOut));
    // The movie's comment says where the asked range begins.
    const std::string bytes = testsupport::ReadFileBytes(mainOut);
    // The literal is split because "\xA9cmt" would read c as another hex digit of the escape.
    const size_t note = bytes.find("\xA9"
                                   "cmt");
    ASSERT_NE(note, std::string::npos);
    char expected[64];
    // The offset is the asked start minus the kept start. For example, asked 1.5 with the span
    // kept from 1.0 gives "which begins 0.500 s into the clip".
    std::snprintf(expected, sizeof expected, "which begins %.3f s into the clip",
                  range.fromSec - clip.mainPart()->keptFromSec);
    EXPECT_NE(bytes.find(expected, note), std::string::npos) << clip.mainPart()->note;
    // A clip can be clipped again, and its tree is read whole.
    std::string error;
    ClipPart again;
    ASSERT_TRUE(ClipOne(mainOut, {0.2, 0.9}, (dir / "again.MP4").string(), &again, &error))
        << error;
    ExpectClipOf(mainOut, (dir / "again.MP4").string(), again, {0.2, 0.9});
}

TEST(Clip, RefusalsCancelAndAFullDiskLeaveNothing) {
    testsupport::TempDir src;
    const std::string main = Make(src, "001_093000A_M.MP4", Options(synth::Camera::Main));
    const std::string rear = Make(src, "001_093000A_R.MP4", Options(synth::Camera::Rear));
    const uintmax_t mainSize = fs::file_size(main);
    {
        MovieClip clip;
        ASSERT_TRUE(clip.Open(main, rear));
        // Plan refuses a range wholly past the end and a zero-length range, and the clip stays
        // usable for a valid plan afterwards.
        EXPECT_FALSE(clip.Plan({kRecordingSec + 1, kRecordingSec + 2}));
        EXPECT_NE(clip.error().find("after the end"), std::string::npos) << clip.error();
        EXPECT_FALSE(clip.Plan({2.0, 2.0}));
        EXPECT_NE(clip.error().find("empty"), std::string::npos) << clip.error();
        ASSERT_TRUE(clip.Plan({0.0, 1.0}));
        // Never over its own source.
        EXPECT_FALSE(clip.Write(main, (src / "r.MP4").string(), 100, nullptr));
        EXPECT_EQ(fs::file_size(main), mainSize);
        testsupport::TempDir out;
        // A cancel flag already set means Write stops before any output appears.
        std::atomic<bool> cancel{true};
        EXPECT_FALSE(
            clip.Write((out / "m.MP4").string(), (out / "r.MP4").string(), 100, nullptr, &cancel));
        EXPECT_TRUE(fs::is_empty(out.path()));
    }
    std::string bytes = testsupport::ReadFileBytes(main);
    // Halving the file drops the movie header, so Open must fail with that reason.
    bytes.resize(bytes.size() / 2); // no movie header left
    testsupport::WriteFileBytes(src / "half.MP4", bytes);
    MovieClip half;
    EXPECT_FALSE(half.Open((src / "half.MP4").string(), ""));
    EXPECT_NE(half.error().find("no movie header"), std::string::npos) << half.error();

    // Tables that cannot be cut correctly are refused before anything is
    // written: a per-sample box the clip does not know, two sample size
    // tables (which one a player reads is not defined).
    const struct {
        const char* from;
        const char* to;
        const char* why;
    } damaged[] = {{"sgpd", "subs", "cannot cut (\"subs\")"}, {"stco", "stsz", "two \"stsz\""}};
    for (const auto& d : damaged) {
        std::string patched = testsupport::ReadFileBytes(main);
        // Only the first occurrence of each type is renamed. Turning "sgpd" into "subs" adds a box
        // the clip cannot cut, and turning "stco" into "stsz" leaves two sample size tables.
        patched.replace(patched.find(d.from), 4, d.to);
        testsupport::WriteFileBytes(src / "patched.MP4", patched);
        MovieClip clip;
        EXPECT_FALSE(clip.Open((src / "patched.MP4").string(), "")) << d.why;
        EXPECT_NE(clip.error().find(d.why), std::string::npos) << clip.error();
    }

    // A disk with room for the main clip but not for both: neither appears.
    MovieClip clip;
    ASSERT_TRUE(clip.Open(main, rear));
    ASSERT_TRUE(clip.Plan({0.0, kRecordingSec}));
    // The main clip's size is rounded up to 4 KiB blocks with one spare block, converted to KiB,
    // and given 4 KiB more. For example, 100000 bytes gives 26 blocks, so 104 + 4 = 108 KiB. The
    // rear clip, at over 8 KiB, cannot fit in what is left.
    const uint64_t room = (clip.mainPart()->outputBytes + 8191) / 4096 * 4 + 4; // KiB
    ASSERT_GT(clip.rearPart()->outputBytes, 8u * 1024);
    testsupport::TempDir small;
    // The mount is tried only when running as root; otherwise, or if the mount fails, the rest is
    // skipped.
    if (::geteuid() != 0 || ::mount("tmpfs", small.path().c_str(), "tmpfs", 0,
                                    ("size=" + std::to_string(room) + "k").c_str()) != 0) {
        GTEST_SKIP() << "needs root (allowed to mount) for a small tmpfs";
    }
    // Running out of space on the second output must remove the first as well, leaving the folder
    // empty.
    EXPECT_FALSE(clip.Write((small / "m.MP4").string(), (small / "r.MP4").string(), 100, nullptr));
    EXPECT_NE(clip.error().find("space"), std::string::npos) << clip.error();
    EXPECT_TRUE(fs::is_empty(small.path()));
    ::umount2(small.path().c_str(), MNT_DETACH);
}

// A range across two consecutive recordings is the join of two clips.
TEST(Clip, ClipsOfConsecutiveRecordingsJoin) {
    testsupport::TempDir dir;
    synth::RecordingOptions first = Options(synth::Camera::Main);
    synth::RecordingOptions second = first;
    // The second recording starts 4 s after the first and carries on the sensor's drive time from
    // where the first ended.
    second.start.second = 4;
    second.sensor.driveOffsetSec = kRecordingSec;
    const std::string a = Make(dir, "001_093000A_M.MP4", first);
    const std::string b = Make(dir, "002_093004A_M.MP4", second);
    const std::string tail = (dir / "tail.MP4").string();
    const std::string head = (dir / "head.MP4").string();
    ClipPart tailPart;
    ClipPart headPart;
    std::string error;
    ASSERT_TRUE(ClipOne(a, {2.5, 100.0}, tail, &tailPart, &error)) << error;
    ASSERT_TRUE(ClipOne(b, {0.0, 1.5}, head, &headPart, &error)) << error;

    sMULTIMOVIE job;
    ASSERT_TRUE(OpenFirst(job, tail, "")) << job.error;
    ASSERT_TRUE(MergeNext(job, head, "")) << job.error;
    const std::string joined = (dir / "joined.MP4").string();
    ASSERT_TRUE(WriteJoined(job, joined, "", 100, nullptr)) << job.error;
    ReleaseJoin(job);

    const testsupport::MediaFile out = testsupport::ReadMedia(joined);
    ASSERT_TRUE(out.ok) << out.error;
    // The joined packets of video and audio must be the tail's followed by the head's, byte for
    // byte.
    for (int s = 0; s < 2; ++s) {
        std::vector<testsupport::MediaPacket> want = testsupport::ReadMedia(tail).Stream(s);
        const auto more = testsupport::ReadMedia(head).Stream(s);
        want.insert(want.end(), more.begin(), more.end());
        const auto got = out.Stream(s);
        ASSERT_EQ(got.size(), want.size()) << "stream " << s;
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].data, want[i].data) << "stream " << s << " packet " << i;
        }
    }
    const testsupport::DecodeResult decoded = testsupport::DecodeMedia(joined, true);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    const std::string box = SensorBox(testsupport::ReadFileBytes(joined));
    // The joined sensor box holds both clips' records together.
    EXPECT_EQ(ReadBE16(reinterpret_cast<const uint8_t*>(box.data()) + 40),
              tailPart.sensorRecords + headPart.sensorRecords);
}

// Across two recordings, the two parts are gone afterwards, whether the join
// of them went through, failed after they were written (its name is taken
// by a folder) or was cancelled.
TEST(Clip, AcrossTwoRecordingsLeavesOnlyTheOutputs) {
    testsupport::TempDir dir;
    synth::RecordingOptions second = Options(synth::Camera::Main);
    second.start.second = 4;
    const std::string a = Make(dir, "001_093000A_M.MP4", Options(synth::Camera::Main));
    const std::string b = Make(dir, "002_093004A_M.MP4", second);
    const std::string name = "JM02_001_093002A_M.MP4";
    enum class Case { Written, NameTaken, Cancelled };
    // For each outcome the two intermediate parts must be gone. Only the output name remains: the
    // joined file, or the folder that blocked it. A cancelled run leaves nothing.
    for (const Case c : {Case::Written, Case::NameTaken, Case::Cancelled}) {
        SCOPED_TRACE(static_cast<int>(c));
        MovieClip first;
        MovieClip next;
        ASSERT_TRUE(first.Open(a, "") && first.Plan({3.0, 5.0})) << first.error();
        // The next recording's plan covers what is left of the 2 s span after the first
        // recording's end.
        ASSERT_TRUE(next.Open(b, "") && next.Plan({0.0, 5.0 - first.DurationSec()}))
            << next.error();
        testsupport::TempDir out;
        if (c == Case::NameTaken) {
            fs::create_directories(out / name / "inside");
        }
        std::atomic<bool> cancel{c == Case::Cancelled};
        std::string error;
        const bool ok =
            WriteClipAcross(first, next, (out / name).string(), "", 100, nullptr, &cancel, &error);
        EXPECT_EQ(ok, c == Case::Written) << error;
        EXPECT_EQ(testsupport::FileNamesIn(out.path()), c == Case::Cancelled
                                                            ? std::vector<std::string>{}
                                                            : std::vector<std::string>{name});
        if (ok) {
            const testsupport::MediaFile m = testsupport::ReadMedia((out / name).string());
            ASSERT_TRUE(m.ok) << m.error;
            EXPECT_EQ(m.Stream(0).size(),
                      first.mainPart()->tracks[0].samples + next.mainPart()->tracks[0].samples);
        }
    }
    // Never over one of its sources, the next recording's included.
    const std::string bytes = testsupport::ReadFileBytes(b);
    MovieClip first;
    MovieClip next;
    ASSERT_TRUE(first.Open(a, "") && first.Plan({3.0, 5.0}));
    ASSERT_TRUE(next.Open(b, "") && next.Plan({0.0, 1.0}));
    std::string error;
    // Naming the next recording as the output is refused before anything is written, and its bytes
    // stay as they were.
    EXPECT_FALSE(WriteClipAcross(first, next, b, "", 100, nullptr, nullptr, &error));
    EXPECT_NE(error.find("replace one of its sources"), std::string::npos) << error;
    EXPECT_EQ(testsupport::ReadFileBytes(b), bytes);
}
