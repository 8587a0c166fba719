// Damaged numbers in sensor records never reach an export: a generated
// sensor box with one record's speed or position field rewritten, read back
// and written in every format, must give documents that parse and that leave
// out exactly the damaged fix.
#include "playcore/TrackExport.h"

#include "OutputSyntax.h"
#include "TestSupport.h"
#include "synth/Synth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace playcore;
using testsupport::TempDir;

constexpr std::size_t kRecordsAt = 42; // first record, from the box start
constexpr std::size_t kRecordSize = 79;
constexpr std::size_t kSpeedField = 27; // four characters
constexpr std::size_t kLatField = 1;    // "ddmm.mmmm", nine characters

// A file of the camera's layout without pictures: an empty media data box,
// then the sensor box of a 2 s drive (20 records, all valid).
std::string SensorOnlyFile() {
    synth::RecordingOptions o;
    o.durationSec = 2.0;
    std::string mdat("\0\0\0\x08mdat", 8);
    return mdat + synth::MakeGps0Box(o);
}

void Overwrite(std::string& file, int record, std::size_t field, const std::string& text) {
    const std::size_t box = file.find("gps0CSODAT") - 4;
    file.replace(box + kRecordsAt + record * kRecordSize + field, text.size(), text);
}

void ExpectParses(const std::vector<RecordingTrack>& tracks) {
    std::string why;
    const std::string gpx = FormatTracks(tracks, TrackFormat::Gpx);
    EXPECT_TRUE(outputsyntax::IsWellFormedXml(gpx, &why)) << why;
    const std::string kml = FormatTracks(tracks, TrackFormat::Kml);
    EXPECT_TRUE(outputsyntax::IsWellFormedXml(kml, &why)) << why;
    const std::string json = FormatTracks(tracks, TrackFormat::GeoJson);
    EXPECT_TRUE(outputsyntax::IsValidJson(json, &why)) << why;
    const std::string csv = FormatTracks(tracks, TrackFormat::Csv);
    EXPECT_TRUE(outputsyntax::IsValidUtf8(csv, &why)) << why;
    for (const std::string* doc : {&gpx, &kml, &json, &csv}) {
        // Every number is a short decimal: no run of 30 digits anywhere.
        EXPECT_EQ(doc->find("000000000000000000000000000000"), std::string::npos);
    }
}

TEST(TrackExportNumbers, DamagedFieldsDropTheirFixAndTheDocumentsParse) {
    struct Case {
        const char* what;
        std::size_t field;
        std::string text;
        bool dropped;
    };
    const Case cases[] = {
        {"speed 1e99", kSpeedField, "1e99", true},
        {"speed 9e64", kSpeedField, "9e64", true},
        // The decoder reads a field that is not a finite number as 0.
        {"speed inf", kSpeedField, "inf ", false},
        {"speed nan", kSpeedField, "nan ", false},
        {"negative speed", kSpeedField, "-001", true},
        {"speed past the limit", kSpeedField, "1001", true},
        {"speed at the limit", kSpeedField, "1000", false},
        {"latitude 1e99", kLatField, "1e99     ", true},
        {"ordinary speed", kSpeedField, "0050", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = SensorOnlyFile();
        Overwrite(bytes, 5, c.field, c.text);
        const auto path = dir / "001_093000A_M.MP4";
        testsupport::WriteFileBytes(path, bytes);
        RecordingTrack track;
        std::string error;
        ASSERT_TRUE(ReadRecordingTrack(path.string(), &track, &error)) << error;
        EXPECT_EQ(track.fixes.size(), c.dropped ? 19u : 20u);
        bool hasFive = false;
        for (const TrackFix& f : track.fixes) {
            hasFive = hasFive || f.record == 5;
            EXPECT_TRUE(IsExportableFix(f));
        }
        EXPECT_EQ(hasFive, !c.dropped);
        ExpectParses({track});
    }
}

TEST(TrackExportNumbers, FormattersDropFixesTheyCannotPrint) {
    // Callers may hand fixes made elsewhere: the formatter itself filters.
    RecordingTrack t;
    t.name = "001_093000A_M.MP4";
    const CalendarTime at{2024, 5, 5, 17, 9, 30, 0, 0};
    t.fixes = {TrackFix{0, 35.0, 139.0, 1e64, at}, TrackFix{1, 35.0, 139.0, 40.0, at},
               TrackFix{2, 1e300, 139.0, 40.0, at}, TrackFix{3, 35.0, -1.0 / 0.0, 40.0, at}};
    ExpectParses({t});
    const std::string csv = FormatTracks({t}, TrackFormat::Csv);
    EXPECT_EQ(csv, "recording,record,time,latitude,longitude,speed_kmh\r\n"
                   "001_093000A_M.MP4,1," +
                       IsoLocalTime(at) + ",35.0000000,139.0000000,40.0\r\n");
}

} // namespace
