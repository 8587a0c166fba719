/*
 * Renders recorded GPS fixes as GPX, GeoJSON, KML or CSV text. FormatTracks first drops every fix
 * that fails IsExportableFix, copying the tracks only when some fix fails, then hands the list to
 * one formatter. Each formatter builds the whole document in one string: numbers go through Fixed,
 * times through IsoLocalTime, and names and paths through XmlEscape, JsonString or CsvField, which
 * all turn invalid UTF-8 into U+FFFD. Tracks left with no fixes produce no element and no rows.
 */
#include "playcore/TrackExport.h"

#include "playcore/GpsSample.h"
#include "playcore/JsonText.h"
#include "playcore/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace playcore {

namespace {

// Appends `text` with every invalid UTF-8 sequence replaced by U+FFFD, passing
// each valid code point to `emit` (code point, its bytes).
template <class Emit> void ForEachCodePoint(std::string_view text, Emit emit) {
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Sequence seq = DecodeUtf8(text, i);
        if (seq.status == Utf8Status::Valid) {
            emit(seq.codePoint, text.substr(i, seq.length));
            i += seq.length;
        } else {
            // A Disallowed sequence is also dropped byte by byte, so an encoded surrogate of three
            // bytes yields three replacement characters.
            emit(kReplacementCodePoint, kReplacementUtf8);
            ++i; // one byte at a time, whatever form it starts
        }
    }
}

// All five predefined entities are escaped, so the result fits element text as well as attribute
// values quoted either way; DEL and other characters above U+001F pass through unchanged.
std::string XmlEscape(std::string_view text) {
    std::string out;
    ForEachCodePoint(text, [&](uint32_t cp, std::string_view bytes) {
        switch (cp) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // XML 1.0 admits no control characters other than tab, LF, CR.
            if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') {
                out += "\xEF\xBF\xBD";
            } else if (cp == 0xFFFE || cp == 0xFFFF) {
                out += "\xEF\xBF\xBD";
            } else {
                out += bytes;
            }
        }
    });
    return out;
}

std::string JsonString(std::string_view text) {
    // Replace mode, so invalid bytes become U+FFFD here rather than the surrogate escapes
    // JsonQuote can also produce.
    return JsonQuote(text, JsonInvalidBytes::Replace);
}

std::string CsvField(std::string_view text) {
    std::string clean;
    ForEachCodePoint(text, [&](uint32_t, std::string_view bytes) { clean += bytes; });
    // Quoting is needed only for a comma, quote, CR or LF, and inside the quotes each quote is
    // doubled; for example, a"b,c becomes "a""b,c".
    if (clean.find_first_of(",\"\r\n") == std::string::npos) {
        return clean;
    }
    std::string out = "\"";
    for (char c : clean) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// Fixed-point text of `v` with `decimals` digits, independent of the locale.
// The buffer holds the longest finite double at 7 decimals; a value it could
// not hold (or one that is not finite) never reaches here, as FormatTracks
// drops such fixes, but it would give "0" rather than an unset buffer.
std::string Fixed(double v, int decimals) {
    char buf[512];
    if (!std::isfinite(v)) {
        return "0";
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        return "0";
    }
    std::string s(buf, r.ptr);
    // For example, Fixed(-0.00000001, 7) prints "-0.0000000", and every one of its characters is
    // in "-0.", so the sign is removed to give "0.0000000"; a successful to_chars writes at least
    // one character, so front() is defined.
    if (s.find_first_not_of("-0.") == std::string::npos) {
        s.erase(0, s.front() == '-' ? 1 : 0); // no "-0.0000000"
    }
    return s;
}

// Latitude and longitude are attributes of each trkpt, and the speed extension is in metres per
// second, so 36 km/h is written as 10.000.
std::string Gpx(const std::vector<RecordingTrack>& tracks) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"BrivonaS\" xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
        "     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
        "     xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\"\n"
        "     xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
        "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";
    for (const RecordingTrack& t : tracks) {
        if (t.fixes.empty()) {
            continue;
        }
        out += "  <trk>\n    <name>" + XmlEscape(t.name) + "</name>\n    <trkseg>\n";
        for (const TrackFix& f : t.fixes) {
            out += "      <trkpt lat=\"" + Fixed(f.lat, 7) + "\" lon=\"" + Fixed(f.lng, 7) +
                   "\"><time>" + IsoLocalTime(f.time) +
                   "</time><extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>" +
                   Fixed(f.speedKmh / 3.6, 3) +
                   "</gpxtpx:speed></gpxtpx:TrackPointExtension></extensions></trkpt>\n";
        }
        out += "    </trkseg>\n  </trk>\n";
    }
    return out + "</gpx>\n";
}

// Positions are longitude first, as GeoJSON orders them. A track with one fix is a Point with a
// bare position, longer ones are a LineString, and coordTimes and speedsKmh run parallel to the
// coordinates. With nothing to write, the result is an empty feature list.
std::string GeoJson(const std::vector<RecordingTrack>& tracks) {
    std::string out = "{\"type\":\"FeatureCollection\",\"features\":[";
    bool firstFeature = true;
    for (const RecordingTrack& t : tracks) {
        if (t.fixes.empty()) {
            continue;
        }
        // Commas are placed by a flag rather than the loop index, because tracks without fixes are
        // skipped.
        out += firstFeature ? "\n" : ",\n";
        firstFeature = false;
        std::string coords;
        std::string times;
        std::string speeds;
        for (std::size_t i = 0; i < t.fixes.size(); ++i) {
            const TrackFix& f = t.fixes[i];
            const char* sep = i == 0 ? "" : ",";
            coords += std::string(sep) + "[" + Fixed(f.lng, 7) + "," + Fixed(f.lat, 7) + "]";
            times += std::string(sep) + "\"" + IsoLocalTime(f.time) + "\"";
            speeds += std::string(sep) + Fixed(f.speedKmh, 1);
        }
        const bool single = t.fixes.size() == 1;
        out += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"" +
               std::string(single ? "Point" : "LineString") +
               "\",\"coordinates\":" + (single ? coords : "[" + coords + "]") +
               "},\"properties\":{\"name\":" + JsonString(t.name) +
               ",\"file\":" + JsonString(t.path) + ",\"start\":\"" +
               IsoLocalTime(t.fixes.front().time) + "\",\"end\":\"" +
               IsoLocalTime(t.fixes.back().time) + "\",\"coordTimes\":[" + times +
               "],\"speedsKmh\":[" + speeds + "]}}";
    }
    return out + "\n]}\n";
}

// gx:Track needs every when element, then every gx:coord, then the per-fix arrays, all matched by
// position; altitude is always 0, and the speed array is in km/h as declared by the Schema in the
// header.
std::string Kml(const std::vector<RecordingTrack>& tracks) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
                      "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
                      "<Document>\n"
                      "  <Schema id=\"fix\">\n"
                      "    <gx:SimpleArrayField name=\"speed\" type=\"float\">\n"
                      "      <displayName>Speed (km/h)</displayName>\n"
                      "    </gx:SimpleArrayField>\n"
                      "  </Schema>\n";
    for (const RecordingTrack& t : tracks) {
        if (t.fixes.empty()) {
            continue;
        }
        out += "  <Placemark>\n    <name>" + XmlEscape(t.name) + "</name>\n    <gx:Track>\n";
        for (const TrackFix& f : t.fixes) {
            out += "      <when>" + IsoLocalTime(f.time) + "</when>\n";
        }
        for (const TrackFix& f : t.fixes) {
            out += "      <gx:coord>" + Fixed(f.lng, 7) + " " + Fixed(f.lat, 7) + " 0</gx:coord>\n";
        }
        out += "      <ExtendedData>\n        <SchemaData schemaUrl=\"#fix\">\n"
               "          <gx:SimpleArrayData name=\"speed\">\n";
        for (const TrackFix& f : t.fixes) {
            out += "            <gx:value>" + Fixed(f.speedKmh, 1) + "</gx:value>\n";
        }
        out += "          </gx:SimpleArrayData>\n        </SchemaData>\n      </ExtendedData>\n"
               "    </gx:Track>\n  </Placemark>\n";
    }
    return out + "</Document>\n</kml>\n";
}

std::string Csv(const std::vector<RecordingTrack>& tracks) {
    // Rows end in CRLF; tracks without fixes add no rows, and the escaped name is computed once
    // per track.
    std::string out = "recording,record,time,latitude,longitude,speed_kmh\r\n";
    for (const RecordingTrack& t : tracks) {
        const std::string name = CsvField(t.name);
        for (const TrackFix& f : t.fixes) {
            out += name + "," + std::to_string(f.record) + "," + IsoLocalTime(f.time) + "," +
                   Fixed(f.lat, 7) + "," + Fixed(f.lng, 7) + "," + Fixed(f.speedKmh, 1) + "\r\n";
        }
    }
    return out;
}

} // namespace

std::optional<TrackFormat> TrackFormatFromName(std::string_view name) {
    std::string n;
    // Lowercasing covers ASCII only, so "GPX" and "Json" match, while any other name, including an
    // empty one, gives nullopt.
    for (char c : name) {
        n += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (n == "gpx") {
        return TrackFormat::Gpx;
    }
    if (n == "geojson" || n == "json") {
        return TrackFormat::GeoJson;
    }
    if (n == "kml") {
        return TrackFormat::Kml;
    }
    if (n == "csv") {
        return TrackFormat::Csv;
    }
    return std::nullopt;
}

const char* TrackFormatExtension(TrackFormat format) {
    switch (format) {
    case TrackFormat::Gpx:
        return "gpx";
    case TrackFormat::GeoJson:
        return "geojson";
    case TrackFormat::Kml:
        return "kml";
    case TrackFormat::Csv:
        return "csv";
    }
    // Reached only by a value outside the four enumerators.
    return "txt";
}

std::string IsoLocalTime(const CalendarTime& time) {
    std::tm tm{};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    // A value of -1 lets mktime decide whether daylight saving applies at that moment. mktime also
    // normalises out-of-range fields, so second 60, for example, rolls into the next minute, and
    // the text below uses those normalised fields.
    tm.tm_isdst = -1;
    const time_t secs = std::mktime(&tm); // normalises the fields, fills tm_gmtoff
    // tm_gmtoff is seconds east of UTC; when mktime fails, or when the zone is UTC, the suffix
    // stays Z.
    long offset = secs == static_cast<time_t>(-1) ? 0 : tm.tm_gmtoff;
    char zone[48] = "Z";
    if (offset != 0) {
        const char sign = offset < 0 ? '-' : '+';
        const int a = static_cast<int>((offset < 0 ? -offset : offset) % 86400);
        // An offset of 3600 gives +01:00 and -16200 gives -04:30; the modulo keeps the hours below
        // 24.
        std::snprintf(zone, sizeof zone, "%c%02d:%02d", sign, a / 3600, (a / 60) % 60);
    }
    char buf[128];
    // The fields come from the normalised tm, and milliseconds % 1000 keeps that part to three
    // digits.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  time.milliseconds % 1000, zone);
    return buf;
}

bool IsExportableFix(const TrackFix& fix) {
    // Speed must be finite and within 0..kMaxTrackSpeedKmh inclusive, so a NaN or negative speed
    // excludes the fix.
    return IsOnGlobe(fix.lat, fix.lng) && std::isfinite(fix.speedKmh) && fix.speedKmh >= 0.0 &&
           fix.speedKmh <= kMaxTrackSpeedKmh;
}

std::string FormatTracks(const std::vector<RecordingTrack>& tracks, TrackFormat format) {
    // The formatters below see only fixes whose every number prints as a
    // short finite decimal.
    std::vector<RecordingTrack> clean;
    // Points at the caller's list unless some fix fails, so the common case copies nothing.
    const std::vector<RecordingTrack>* use = &tracks;
    for (const RecordingTrack& t : tracks) {
        for (const TrackFix& f : t.fixes) {
            if (!IsExportableFix(f)) {
                use = &clean;
            }
        }
    }
    if (use == &clean) {
        for (const RecordingTrack& t : tracks) {
            // Every track keeps its path and name even if no fix survives, and the formatters then
            // skip it.
            RecordingTrack& c = clean.emplace_back();
            c.path = t.path;
            c.name = t.name;
            for (const TrackFix& f : t.fixes) {
                if (IsExportableFix(f)) {
                    c.fixes.push_back(f);
                }
            }
        }
    }
    switch (format) {
    case TrackFormat::Gpx:
        return Gpx(*use);
    case TrackFormat::GeoJson:
        return GeoJson(*use);
    case TrackFormat::Kml:
        return Kml(*use);
    case TrackFormat::Csv:
        return Csv(*use);
    }
    // Reached only by an out-of-range format value, and gives an empty string.
    return {};
}

} // namespace playcore
