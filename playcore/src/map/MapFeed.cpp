/*
 * Builds JavaScript statement text for a map page: escaped string literals from UTF-8, fixed
 * six-decimal numbers, and calls on the cplist and orbitgrplist objects. EventPointStatements
 * follows each event through its accelerometer sample to the linked GPS fix and emits an
 * AddCrashPos call for it. A tile URL setting is accepted only when its scheme, characters,
 * placeholders and host all pass; otherwise the defaults are used.
 */
#include "playcore/MapFeed.h"

#include "playcore/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace playcore::map {

namespace {

void AppendHex4(std::string& out, uint32_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(unit >> shift) & 0xF];
    }
}

// Decodes one UTF-8 sequence at `i`; returns the code point (U+FFFD for
// bytes that are not one) and moves `i` past what it used: a whole
// disallowed form (overlong, surrogate, past U+10FFFF), or one byte of a
// malformed sequence.
uint32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const Utf8Sequence seq = DecodeUtf8(s, i);
    i += seq.length;
    return seq.status == Utf8Status::Valid ? seq.codePoint : kReplacementCodePoint;
}

bool Contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

} // namespace

// NaN and infinities become 0 so the output stays a valid number; 1.5, for example, becomes
// "1.500000".
std::string Number(double value) {
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

std::string StringLiteral(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const uint32_t cp = NextCodePoint(text, i);
        switch (cp) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '<': // "</script>" and "<!--" stay text wherever the statement lands
        case '>':
        case '\'':
        case '`':
        // JavaScript before ES2019 treats U+2028 and U+2029 as line terminators inside string
        // literals.
        case 0x2028:
        case 0x2029:
            AppendHex4(out, cp);
            break;
        default:
            if (cp < 0x20 || cp == 0x7F) {
                AppendHex4(out, cp);
            } else if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x10000) {
                AppendHex4(out, cp);
            } else {
                const uint32_t v = cp - 0x10000;
                AppendHex4(out, 0xD800 + (v >> 10));
                AppendHex4(out, 0xDC00 + (v & 0x3FF));
            }
            break;
        }
    }
    out += '"';
    return out;
}

std::string ClearCrashPos() {
    return "cplist.ClearCrashPos()";
}
std::string RemoveLineList() {
    return "orbitgrplist.RemoveLineList()";
}
std::string CreateLine() {
    return "orbitgrplist.CreateLine()";
}
// The section number is written in decimal.
std::string CreateGridLine(int section) {
    return "orbitgrplist.CreateGridLine(" + std::to_string(section) + ")";
}
std::string MoveMarker() {
    return "orbitgrplist.MoveMarker()";
}
std::string SetTitle(std::string_view text) {
    return "orbitgrplist.SetTitle(" + StringLiteral(text) + ")";
}

// The argument order is fixed: integers are written in decimal and floating-point values through
// Number.
std::string AddCrashPos(const CrashPos& p) {
    std::string s = "cplist.AddCrashPos(";
    s += std::to_string(p.icolor) + ',' + Number(p.levelx) + ',' + Number(p.levely) + ',' +
         Number(p.levelz) + ',' + std::to_string(p.ifile) + ',' + std::to_string(p.igrid) + ',' +
         std::to_string(p.ipos) + ',' + Number(p.lat) + ',' + Number(p.lng) + ',' +
         std::to_string(p.valid) + ',' + Number(p.speed) + ',' + Number(p.direction) + ')';
    return s;
}

// Holds flat triplets of lat, lng and frame for each usable fix, then the number of values before
// it. Two usable fixes give 7 elements, the last being 6.
std::vector<double> TrackArray(const std::vector<GpsSample>& samples) {
    std::vector<double> out;
    out.reserve(samples.size() * 3 + 1);
    for (const GpsSample& g : samples) {
        if (IsUsableFix(g)) {
            out.push_back(g.lat);
            out.push_back(g.lng);
            out.push_back(g.frame);
        }
    }
    out.push_back(static_cast<double>(out.size()));
    return out;
}

// Walks the events from last to first and skips channels not drawn. The first event whose sample
// or linked GPS index is out of range stops the walk, marks the result incomplete and keeps the
// statements built so far. Fixes at 0,0 or off the globe are skipped without marking it
// incomplete.
EventPoints EventPointStatements(const EventList& events, const std::vector<AccelSample>& accel,
                                 const std::vector<GpsSample>& gps, const EventChannelFlags& flags,
                                 int section) {
    EventPoints result;
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (!flags.drawn(it->channel)) {
            continue;
        }
        if (it->sample < 0 || static_cast<std::size_t>(it->sample) >= accel.size()) {
            result.complete = false;
            break;
        }
        const AccelSample& a = accel[static_cast<std::size_t>(it->sample)];
        if (a.linkedGps < 0 || static_cast<std::size_t>(a.linkedGps) >= gps.size()) {
            result.complete = false;
            break;
        }
        const GpsSample& g = gps[static_cast<std::size_t>(a.linkedGps)];
        // No position, or one a damaged record put off the globe: no pin.
        if ((g.lat == 0.0 && g.lng == 0.0) || !IsOnGlobe(g.lat, g.lng)) {
            continue;
        }
        CrashPos p;
        p.icolor = it->type;
        p.levelx = a.v[0];
        p.levely = a.v[1];
        p.levelz = a.v[2];
        p.ifile = 0;
        p.igrid = section;
        p.ipos = a.frame;
        p.lat = g.lat;
        p.lng = g.lng;
        p.valid = g.valid;
        p.speed = g.speed;
        p.direction = g.direction;
        result.statements.push_back(AddCrashPos(p));
    }
    return result;
}

TileSource TileSourceFromSetting(std::string_view setting) {
    const std::string_view s = setting;
    // Only http and https URLs pass. Every character must be printable ASCII other than space,
    // quotes, angle brackets, backslash and backtick, so an empty setting fails.
    const bool schemeOk = s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
    bool charsOk = !s.empty();
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' ||
            c == '`') {
            charsOk = false;
        }
    }
    if (schemeOk && charsOk && Contains(s, "{z}") && Contains(s, "{x}") && Contains(s, "{y}") &&
        !TileHostRoot(s).empty()) {
        const std::string root = TileHostRoot(s);
        const std::size_t hostStart = root.find("://") + 3;
        return {std::string(s), "Tiles: " + root.substr(hostStart, root.size() - hostStart - 1),
                true};
    }
    return {kDefaultTileUrl, kDefaultAttribution, false};
}

// Returns the scheme, host and a trailing slash, with each {s} replaced by "a". It returns empty
// for a URL without "://", an empty host, a host containing "@" or any other brace. A port stays
// in the host.
std::string TileHostRoot(std::string_view url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return {};
    }
    const std::size_t hostStart = schemeEnd + 3;
    std::size_t hostEnd = url.find('/', hostStart);
    if (hostEnd == std::string_view::npos) {
        hostEnd = url.size();
    }
    std::string host(url.substr(hostStart, hostEnd - hostStart));
    if (host.empty() || Contains(host, "@")) {
        return {};
    }
    for (std::size_t p = host.find("{s}"); p != std::string::npos; p = host.find("{s}")) {
        host.replace(p, 3, "a");
    }
    if (Contains(host, "{")) {
        return {};
    }
    return std::string(url.substr(0, hostStart)) + host + "/";
}

} // namespace playcore::map
