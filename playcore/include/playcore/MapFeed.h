// What the viewer sends to its map page: the track arrays the page asks for,
// the script statements that draw the section and the event points, and the
// tile address the page draws its background from.
//
// Every statement is built from numbers and from strings escaped for
// JavaScript, so text that came from a file name or a setting arrives in the
// page as text and never as code.
#pragma once

#include "playcore/EventClassifier.h"
#include "playcore/EventList.h"
#include "playcore/GpsSample.h"

#include <string>
#include <string_view>
#include <vector>

namespace playcore {

namespace map {

// The tile address used when MAP/TILEURL is empty or unusable.
inline constexpr char kDefaultTileUrl[] = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
inline constexpr char kDefaultAttribution[] = "\xC2\xA9 OpenStreetMap contributors";

// A number as the page reads it: six decimals ("%f" in the "C" locale, so
// never a decimal comma); NaN and infinities become 0.
std::string Number(double value);

// A JavaScript string literal (double quotes) holding `text` (UTF-8) as text:
// quotes, backslashes, control characters, line and paragraph separators and
// "<" are escaped; invalid UTF-8 bytes become U+FFFD.
std::string StringLiteral(std::string_view text);

// The statements the host runs in the page.
std::string ClearCrashPos();
std::string RemoveLineList();
std::string CreateLine();
std::string CreateGridLine(int section);
std::string MoveMarker();
std::string SetTitle(std::string_view text);

struct CrashPos {
    int icolor = 0;
    double levelx = 0.0, levely = 0.0, levelz = 0.0;
    int ifile = 0, igrid = 0, ipos = 0;
    double lat = 0.0, lng = 0.0;
    int valid = 0;
    double speed = 0.0, direction = 0.0;
};
std::string AddCrashPos(const CrashPos& p);

// The track array of the page: latitude, longitude and frame of every usable
// fix (IsUsableFix), then the count of numbers before it.
std::vector<double> TrackArray(const std::vector<GpsSample>& samples);

// The event points of a section, as statements, last event first: an entry
// whose channel is not drawn is skipped, an entry at exactly (0, 0) or off
// the globe is skipped, an entry without an acceleration sample or without a linked GPS
// sample ends the walk (`complete` is then false; what was built stays).
struct EventPoints {
    std::vector<std::string> statements;
    bool complete = true;
};
EventPoints EventPointStatements(const EventList& events, const std::vector<AccelSample>& accel,
                                 const std::vector<GpsSample>& gps, const EventChannelFlags& flags,
                                 int section);

// The tile source from the MAP/TILEURL setting: an http or https address with
// {z}, {x} and {y} (and optionally {s}); anything else gives the default.
struct TileSource {
    std::string url;
    std::string attribution;
    bool custom = false; // the setting's template is in use
};
TileSource TileSourceFromSetting(std::string_view setting);

// "scheme://host[:port]/" of a tile template ({s} becomes "a"), the address
// the connection test asks; "" when the template has no host.
std::string TileHostRoot(std::string_view url);

} // namespace map
} // namespace playcore
