// Fuzzes what the exports write: the GPS track of a file (decoded from its
// sensor box) in all four formats, and the CSV row of a recording, from facts
// read from the file and from facts made of raw input bytes. Every document
// must parse: GPX and KML as well-formed XML, GeoJSON as valid JSON, every
// output as valid UTF-8, each CSV row one CR LF line with its ten fields.
#include "../support/OutputSyntax.h"
#include "MemoryFile.h"
#include "playcore/CsvExport.h"
#include "playcore/SensorDecoder.h"
#include "playcore/TrackExport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Require(bool ok, const char* what, const std::string& why, const std::string& text) {
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n%.2000s\n", what, why.c_str(), text.c_str());
        std::abort();
    }
}

void CheckTracks(const std::vector<playcore::RecordingTrack>& tracks) {
    using playcore::TrackFormat;
    std::string why;
    const std::string gpx = playcore::FormatTracks(tracks, TrackFormat::Gpx);
    Require(outputsyntax::IsWellFormedXml(gpx, &why), "GPX", why, gpx);
    const std::string kml = playcore::FormatTracks(tracks, TrackFormat::Kml);
    Require(outputsyntax::IsWellFormedXml(kml, &why), "KML", why, kml);
    const std::string json = playcore::FormatTracks(tracks, TrackFormat::GeoJson);
    Require(outputsyntax::IsValidJson(json, &why), "GeoJSON", why, json);
    const std::string csv = playcore::FormatTracks(tracks, TrackFormat::Csv);
    Require(outputsyntax::IsValidUtf8(csv, &why), "track CSV", why, csv);
    std::size_t fixes = 0;
    for (const playcore::RecordingTrack& t : tracks) {
        fixes += t.fixes.size();
    }
    std::size_t lines = 0;
    for (std::size_t at = csv.find("\r\n"); at != std::string::npos;
         at = csv.find("\r\n", at + 2)) {
        ++lines;
    }
    // Every line the CSV has is the header or an exportable fix.
    Require(lines >= 1 && lines <= fixes + 1, "track CSV", "line count", csv);
}

void CheckCsvRow(const playcore::RecordingDescriptor& r, const playcore::CsvMovieFacts& facts) {
    const std::string row = playcore::FormatCsvRow(r, facts);
    std::string why;
    Require(outputsyntax::IsValidUtf8(row, &why), "CSV row", why, row);
    Require(row.size() >= 2 && row.compare(row.size() - 2, 2, "\r\n") == 0 &&
                row.find('\n') == row.size() - 1 && row.find('\r') == row.size() - 2,
            "CSV row", "not one CR LF line", row);
    std::size_t commas = 0;
    for (char c : row) {
        commas += c == ',' ? 1 : 0;
    }
    Require(commas == 9, "CSV row", "not ten fields", row);
}

template <class T> T Take(const uint8_t*& p, const uint8_t* end) {
    T v{};
    if (static_cast<std::size_t>(end - p) >= sizeof v) {
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
    }
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MemoryFile input("fuzz_track_export", data, size);
    if (!input.ok()) {
        return 0;
    }
    // The track of the input as a recording file, named with a hostile name.
    playcore::RecordingTrack track;
    if (playcore::ReadRecordingTrack(input.path(), &track, nullptr)) {
        track.name = std::string(reinterpret_cast<const char*>(data), size < 24 ? size : 24);
        CheckTracks({track});
    }

    // The sensor boxes of the input (the input itself, and each "gps0" in
    // it, as a box from its start): every decoded record as a fix, damaged
    // numbers included (the formatters must drop what they cannot print).
    std::vector<playcore::GpsSample> gps;
    const std::span<const uint8_t> bytes(data, size);
    playcore::DecodeSensorRecords(bytes, &gps, nullptr);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int boxes = 0;
    for (std::size_t at = text.find("gps0"); at != std::string_view::npos && boxes < 4;
         at = text.find("gps0", at + 4), ++boxes) {
        if (at >= 4) {
            playcore::DecodeSensorRecords(bytes.subspan(at - 4), &gps, nullptr);
        }
    }
    playcore::RecordingTrack raw;
    raw.name = "raw";
    for (const playcore::GpsSample& g : gps) {
        raw.fixes.push_back(playcore::TrackFix{g.index, g.lat, g.lng, g.speed, g.time});
    }
    CheckTracks({raw, track});

    // CSV rows: facts read from the input as a movie, and facts made of bytes.
    playcore::RecordingDescriptor r;
    r.mainPath = input.path();
    r.mainName = "001_093000A_M.MP4";
    r.rearName = "001_093000A_R.MP4";
    CheckCsvRow(r, playcore::ReadCsvMovieFacts(r));
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    playcore::CsvMovieFacts facts;
    facts.movieRead = true;
    facts.hasVideo = true;
    facts.frameCount = Take<double>(p, end);
    facts.frameRate = Take<double>(p, end);
    facts.rearWidth = Take<int32_t>(p, end);
    facts.mainBytes = Take<uint64_t>(p, end);
    facts.rearBytes = Take<uint64_t>(p, end);
    playcore::CalendarTime t;
    t.year = Take<uint16_t>(p, end);
    t.month = Take<uint16_t>(p, end);
    t.day = Take<uint16_t>(p, end);
    t.hour = Take<uint16_t>(p, end);
    t.minute = Take<uint16_t>(p, end);
    t.second = Take<uint16_t>(p, end);
    facts.start = t;
    CheckCsvRow(r, facts);
    return 0;
}
