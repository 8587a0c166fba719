// The completeness check, the playback probe and the frame count by byte
// search, on hand-made files.
#include "Mp4Fixtures.h"
#include "TestSupport.h"

#include "playcore/MovieProbe.h"

#include <gtest/gtest.h>

using namespace mp4fixture;

namespace {

// Each call writes to a new numbered file in the temporary directory, so no case overwrites a file
// another case reads.
class MovieProbe : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes) {
        auto p = dir_ / ("f" + std::to_string(++count_) + ".mp4");
        testsupport::WriteFileBytes(p, bytes);
        return p.string();
    }
    testsupport::TempDir dir_;
    int count_ = 0;
};

TEST_F(MovieProbe, CompleteRecordingCheck) {
    const std::string body = Movie(); // ends with the sensor box and its trailer
    using playcore::RecordingCompleteness;
    struct Case {
        const char* name;
        std::string bytes;
        RecordingCompleteness found;
    };
    // Length is checked before the header: the empty file is TooShort, not NotMp4. The header is
    // checked regardless of the trailer: the file without ftyp is NotMp4 although it ends in
    // "CSOEND". Zero bytes near the end are read as spaces. Appending 80 bytes after the trailer,
    // or cutting 3 bytes off, leaves no trailer where it is searched for.
    const Case cases[] = {
        {"camera recording", body, RecordingCompleteness::Complete},
        {"trailer then zero padding", body + std::string(40, '\0'),
         RecordingCompleteness::Complete},
        {"trailer preceded by zeros", Ftyp() + std::string(300, '\0') + "CSOEND",
         RecordingCompleteness::Complete},
        {"zeros inside the trailer window are spaces",
         Ftyp() + std::string(300, 'x') + std::string(70, '\0') + "CSOEND" + std::string(9, '\0'),
         RecordingCompleteness::Complete},
        {"shorter than 260 bytes", Ftyp() + std::string(200, ' ') + "CSOEND",
         RecordingCompleteness::TooShort},
        {"trailer before the last 85 bytes", body + std::string(80, 'x'),
         RecordingCompleteness::NoTrailer},
        {"cut short before the trailer", body.substr(0, body.size() - 3),
         RecordingCompleteness::NoTrailer},
        {"no ftyp", "xxxxmoov" + std::string(300, ' ') + "CSOEND", RecordingCompleteness::NotMp4},
        {"empty", "", RecordingCompleteness::TooShort},
    };
    for (const auto& c : cases) {
        const std::string path = Write(c.bytes);
        EXPECT_EQ(playcore::CheckRecordingCompleteness(path), c.found) << c.name;
        EXPECT_EQ(playcore::IsCompleteRecording(path), c.found == RecordingCompleteness::Complete)
            << c.name;
    }
    // A path that cannot be read gives Unreadable and fills the reason. A directory path is never
    // a complete recording.
    std::string why;
    EXPECT_EQ(playcore::CheckRecordingCompleteness((dir_ / "missing.mp4").string(), &why),
              RecordingCompleteness::Unreadable);
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(playcore::IsCompleteRecording(dir_.path().string()));
}

// A delta of 33333 µs gives a period of 33 ms and 15000 gives 15 ms, so the period is whole
// milliseconds. At that 33 ms period, 1.5 s is rejected and 1.6 s accepted.
TEST_F(MovieProbe, AcceptanceByDurationAndPeriod) {
    struct Case {
        const char* name;
        uint32_t durationMs;
        uint32_t delta; // microseconds per frame
        bool accepted;
        float period;
    };
    const Case cases[] = {
        {"1.5 s with period 33 is rejected", 1500, 33333, false, 33},
        {"1.0 s with period 15 is accepted", 1000, 15000, true, 15},
        {"1.6 s with period 33 is accepted", 1600, 33333, true, 33},
        {"one minute at 30 fps", 60000, 33333, true, 33},
    };
    for (const auto& c : cases) {
        MovieParts m;
        m.duration = c.durationMs;
        m.stts = {{30, c.delta}};
        auto r = playcore::ProbeMovie(Write(Movie(m)));
        EXPECT_TRUE(r.opened) << c.name;
        EXPECT_EQ(r.accepted, c.accepted) << c.name;
        EXPECT_FLOAT_EQ(r.durationSec, static_cast<float>(c.durationMs) / 1000) << c.name;
        EXPECT_EQ(r.framePeriodMs, c.period) << c.name;
        // mdatSize is the box header plus its payload (8 + 4096) only for an accepted movie;
        // otherwise it is 0.
        EXPECT_EQ(r.mdatSize, c.accepted ? 8 + m.mdatBytes : 0) << c.name;
        EXPECT_TRUE(r.error.empty()) << c.name;
    }
    // The media data's size wherever its box lies among the top-level boxes.
    MovieParts first;
    // With moov written before mdat, the media data box is still found and measured.
    first.duration = 3000;
    first.moovFirst = true;
    first.mdatBytes = 777;
    EXPECT_EQ(playcore::ProbeMovie(Write(Movie(first))).mdatSize, 8u + 777u);
}

TEST_F(MovieProbe, FallsBackToTheVideoTracksTimeScale) {
    // Time counted in 1/15360 s: the microsecond rule gives no period, the
    // track's own time scale does (512 ticks = 1/30 s).
    MovieParts m;
    m.duration = 10000;
    m.mediaTimescale = 15360;
    // 300 samples of 512 ticks at 15360 ticks per second give 1000 x 512 / 15360 = 33.333 ms per
    // frame.
    m.stts = {{300, 512}};
    auto r = playcore::ProbeMovie(Write(Movie(m)));
    EXPECT_TRUE(r.accepted);
    EXPECT_NEAR(r.framePeriodMs, 1000.0f / 30, 1e-3);

    // Without any frame period the movie cannot be played.
    std::string noTrack = Ftyp() + Box("mdat", "x") + Box("moov", Mvhd(1000, 5000));
    auto n = playcore::ProbeMovie(Write(noTrack));
    EXPECT_TRUE(n.opened);
    EXPECT_FALSE(n.accepted);
    EXPECT_FLOAT_EQ(n.durationSec, 5.0f);
}

TEST_F(MovieProbe, NotAMovie) {
    // An empty file, an all-zero file and a moov without ftyp all fail to open.
    for (const std::string& bytes :
         {std::string(), std::string(1000, '\0'), Box("moov", Mvhd(1000, 5000))}) {
        auto r = playcore::ProbeMovie(Write(bytes));
        EXPECT_FALSE(r.opened);
        EXPECT_FALSE(r.accepted);
    }
    EXPECT_FALSE(playcore::ProbeMovie((dir_ / "missing.mp4").string()).opened);
}

TEST_F(MovieProbe, FrameCountByByteSearch) {
    MovieParts m;
    m.frames = 57;
    // "stsz" bytes inside the media data must not be taken for the table.
    m.mdatBytes = 0;
    // These bytes look like an stsz body claiming 999 samples, placed inside mdat. The search must
    // skip them and read the real table's 57.
    std::string fake = "stsz" + U32(0) + U32(0) + U32(999);
    std::string bytes = Ftyp() + Box("mdat", fake) + Box("moov", Mvhd(1000, 2000) + Trak(m));
    EXPECT_EQ(playcore::FrameCountByByteSearch(Write(bytes)), 57);
    // With only the fake table, and none in moov, the result is -1.
    EXPECT_EQ(playcore::FrameCountByByteSearch(Write(Ftyp() + Box("mdat", fake))), -1);
    EXPECT_EQ(playcore::FrameCountByByteSearch((dir_ / "missing").string()), -1);
}

} // namespace
