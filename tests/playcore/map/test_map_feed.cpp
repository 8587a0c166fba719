// What the viewer sends to its map page: numbers, escaped strings, the
// statements, the track arrays, the event-point walk and the tile source.
#include <playcore/MapFeed.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace map = playcore::map;

// Each case pairs an input with the exact text Number must give. Finite values are rounded to six
// places, so 35.123456789 becomes 35.123457. NaN and both infinities all come out as "0.000000",
// so no non-numeric token ever reaches a statement.
TEST(MapFeed, NumbersHaveSixDecimalsAndNeverBreakTheStatement) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {35.123456789, "35.123457"},
        {-0.5, "-0.500000"},
        {0.0, "0.000000"},
        {139.0, "139.000000"},
        {std::nan(""), "0.000000"},
        {std::numeric_limits<double>::infinity(), "0.000000"},
        {-std::numeric_limits<double>::infinity(), "0.000000"},
    };
    for (const auto& c : cases) {
        // Streaming the input after the check labels a failure with the value that caused it.
        EXPECT_EQ(map::Number(c.value), c.text) << c.value;
    }
}

TEST(MapFeed, StringsArriveAsTextWhateverTheyHold) {
    const struct {
        const char* text;
        const char* literal;
    } cases[] = {
        {"20240101_120000_M.MP4", R"("20240101_120000_M.MP4")"},
        {R"(a"b)", R"("a\"b")"},
        {R"(a\b)", R"("a\\b")"},
        {"x');alert(1);//", R"("x\u0027);alert(1);//")"},
        {"</script><script>alert(1)</script>",
         R"("\u003c/script\u003e\u003cscript\u003ealert(1)\u003c/script\u003e")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {"\x01\x7f", R"("\u0001\u007f")"},
        {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"}, // line and paragraph separators
        {"\xE9\x8C\xB2\xE7\x94\xBB", R"("\u9332\u753b")"}, // 録画
        {"\xF0\x9F\x9A\x97", R"("\ud83d\ude97")"},         // a car, outside the BMP
        {"a\xFF"
         "b\xC3",
         R"("a\ufffdb\ufffd")"}, // broken UTF-8
        {"`${x}`", R"("\u0060${x}\u0060")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map::StringLiteral(c.text), c.literal) << c.text;
    }
    // SetTitle wraps its argument in the same literal form, so the embedded quote arrives escaped
    // inside the call text.
    EXPECT_EQ(map::SetTitle("a\"b"), R"(orbitgrplist.SetTitle("a\"b"))");
}

// The parameterless statements are fixed strings. AddCrashPos writes its int fields as they are
// and each double through Number, so 35.6812344 shows as 35.681234 and 139.7671234 as 139.767123.
TEST(MapFeed, StatementsAreTheFixedTexts) {
    EXPECT_EQ(map::ClearCrashPos(), "cplist.ClearCrashPos()");
    EXPECT_EQ(map::RemoveLineList(), "orbitgrplist.RemoveLineList()");
    EXPECT_EQ(map::CreateLine(), "orbitgrplist.CreateLine()");
    EXPECT_EQ(map::CreateGridLine(7), "orbitgrplist.CreateGridLine(7)");
    EXPECT_EQ(map::MoveMarker(), "orbitgrplist.MoveMarker()");
    // The expected call has twelve arguments. The fifth (0) and the last (0.000000) come from
    // fields this test does not set.
    map::CrashPos p;
    p.icolor = 8;
    p.levelx = 0.25;
    p.levely = -1.5;
    p.levelz = 0.0;
    p.igrid = 3;
    p.ipos = 150;
    p.lat = 35.6812344;
    p.lng = 139.7671234;
    p.valid = 1;
    p.speed = 42.5;
    EXPECT_EQ(map::AddCrashPos(p), "cplist.AddCrashPos(8,0.250000,-1.500000,0.000000,0,3,150,"
                                   "35.681234,139.767123,1,42.500000,0.000000)");
}

// Each valid sample adds lat, lng and frame, and the array always ends with one more value. In
// both non-empty results here that value is the frame of the last valid sample: 6 for samples at
// frames 0 and 6, and 3 for the single sample at frame 3.
TEST(MapFeed, TrackArrayHoldsValidSamplesAndTheirCount) {
    std::vector<playcore::GpsSample> samples(3);
    const auto sample = [](int frame, int valid, double lat, double lng) {
        playcore::GpsSample g;
        g.frame = frame;
        g.valid = valid;
        g.lat = lat;
        g.lng = lng;
        return g;
    };
    samples[0] = sample(0, 1, 35.0, 139.0);
    // Its 99.0 coordinates never appear in the output because the valid flag is 0.
    samples[1] = sample(3, 0, 99.0, 99.0);
    samples[2] = sample(6, 1, 35.1, 139.1);
    EXPECT_EQ(map::TrackArray(samples), (std::vector<double>{35.0, 139.0, 0, 35.1, 139.1, 6, 6}));
    // With no valid sample left, only the trailing 0 remains.
    samples[0].valid = samples[2].valid = 0;
    EXPECT_EQ(map::TrackArray(samples), (std::vector<double>{0}));
    // Marked valid but off the globe (a damaged record): no track point.
    samples[0] = sample(0, 1, 35.0, 1e306);
    // A latitude of -90.5 is just past the pole, so it is out of range.
    samples[1] = sample(3, 1, -90.5, 139.0);
    // A NaN latitude fails the range check like any other bad value.
    samples[2] = sample(6, 1, std::nan(""), 139.0);
    EXPECT_EQ(map::TrackArray(samples), (std::vector<double>{0}));
    // The limits themselves (-90 and -180) are accepted, so the range is inclusive at its edges.
    samples[1] = sample(3, 1, -90.0, -180.0);
    EXPECT_EQ(map::TrackArray(samples), (std::vector<double>{-90.0, -180.0, 3, 3}));
    // An empty input gives the same {0} as an input with no valid sample.
    EXPECT_EQ(map::TrackArray({}), (std::vector<double>{0}));
}

namespace {

// Four events at samples 0..3, each linked to the GPS sample of the same index.
struct EventFixture {
    std::vector<playcore::AccelSample> accel{4};
    std::vector<playcore::GpsSample> gps{4};
    playcore::EventList events;
    playcore::EventChannelFlags flags;

    // Event i is at frame 30*i and has type, channel and sample all equal to i. Accel sample i
    // links GPS sample i, whose latitude is 35+i. The first acceleration component is 0.1*i, so
    // event 3 carries 0.3.
    EventFixture() {
        for (int i = 0; i < 4; ++i) {
            const auto k = static_cast<std::size_t>(i);
            accel[k].frame = i * 30;
            accel[k].linkedGps = i;
            accel[k].v = {0.1 * i, 0.2, 0.3};
            gps[k].frame = i * 30;
            gps[k].valid = 1;
            gps[k].lat = 35.0 + i;
            gps[k].lng = 139.0;
            events.push_back(
                {.position = i * 30, .type = i, .channel = i, .sample = i, .frame = i * 30});
        }
    }
    // Reads ipos back out of each statement. It skips six commas after the opening parenthesis,
    // and stoi stops at the next comma, so only the seventh argument is parsed.
    std::vector<int> Frames(const map::EventPoints& p) const {
        std::vector<int> out;
        for (const std::string& s : p.statements) {
            // ipos is the seventh argument.
            std::size_t at = s.find('(');
            for (int comma = 0; comma < 6; ++comma) {
                at = s.find(',', at + 1);
            }
            out.push_back(std::stoi(s.substr(at + 1)));
        }
        return out;
    }
};

} // namespace

// The walk goes from the last event to the first, so frames come out as 90, 60, 30, 0. The final
// argument passed to EventPointStatements becomes the grid argument (5 here, 0 elsewhere).
TEST(MapFeed, EventPointsGoLastFirstAndSkipOrStopAsTheEntryAsks) {
    {
        EventFixture f;
        const map::EventPoints p = map::EventPointStatements(f.events, f.accel, f.gps, f.flags, 5);
        EXPECT_TRUE(p.complete);
        EXPECT_EQ(f.Frames(p), (std::vector<int>{90, 60, 30, 0}));
        // Event 3 traced: first argument 3, the acceleration 0.3/0.2/0.3, grid 5, ipos 90,
        // latitude 35+3=38, valid 1.
        EXPECT_EQ(p.statements[0], "cplist.AddCrashPos(3,0.300000,0.200000,0.300000,0,5,90,"
                                   "38.000000,139.000000,1,0.000000,0.000000)");
    }
    {
        // An event at exactly (0, 0) gets no marker; the next one is still sent.
        EventFixture f;
        // Event 2 now lies at exactly (0, 0), so frame 60 drops out and complete stays true.
        f.gps[2].lat = 0.0;
        f.gps[2].lng = 0.0;
        const map::EventPoints p = map::EventPointStatements(f.events, f.accel, f.gps, f.flags, 0);
        EXPECT_TRUE(p.complete);
        EXPECT_EQ(f.Frames(p), (std::vector<int>{90, 30, 0}));
    }
    {
        // Only latitude 0 is a real place.
        EventFixture f;
        // Only the latitude is 0 and the longitude stays 139, so all four statements are still
        // produced.
        f.gps[2].lat = 0.0;
        EXPECT_EQ(map::EventPointStatements(f.events, f.accel, f.gps, f.flags, 0).statements.size(),
                  4u);
    }
    {
        // Neither is a position off the globe (a damaged record); the walk goes on.
        EventFixture f;
        // Event 1 gets a longitude far off the globe and event 2 a latitude below -90. Both are
        // skipped, leaving 90 and 0.
        f.gps[1].lng = 1e306;
        f.gps[2].lat = -91.0;
        const map::EventPoints p = map::EventPointStatements(f.events, f.accel, f.gps, f.flags, 0);
        EXPECT_TRUE(p.complete);
        EXPECT_EQ(f.Frames(p), (std::vector<int>{90, 0}));
    }
    {
        // A channel that is not drawn is skipped.
        EventFixture f;
        // Turning off channel 1 drops only event 1, because event i uses channel i.
        f.flags.Set(1, false);
        EXPECT_EQ(f.Frames(map::EventPointStatements(f.events, f.accel, f.gps, f.flags, 0)),
                  (std::vector<int>{90, 60, 0}));
    }
    // Event 1 breaks in one of two ways: its sample index 17 is past the four accel samples, or
    // its accel sample links to no GPS sample. The walk has already emitted events 3 and 2, stops
    // at event 1, and never reaches event 0, so complete is false.
    for (const bool noSample : {false, true}) {
        // Without a sample or a linked GPS sample the walk stops; what was
        // sent before stays.
        EventFixture f;
        if (noSample) {
            f.events[1].sample = 17;
        } else {
            f.accel[1].linkedGps = -1;
        }
        const map::EventPoints p = map::EventPointStatements(f.events, f.accel, f.gps, f.flags, 0);
        EXPECT_FALSE(p.complete);
        EXPECT_EQ(f.Frames(p), (std::vector<int>{90, 60}));
    }
}

// A setting is used only if it has an http or https scheme, a non-empty host with no user part,
// {z}, {x} and {y}, and no quote or space. Rejected cases here: ftp, a missing {y}, a javascript
// scheme, a quote, a space, "user@" and an empty host. Any rejected or empty setting falls back to
// the default URL.
TEST(MapFeed, TileSourceTakesOnlyAUsableTemplate) {
    const struct {
        const char* setting;
        bool custom;
    } cases[] = {
        {"", false},
        {"http://127.0.0.1:8080/{z}/{x}/{y}.png", true},
        {"https://{s}.tiles.example.org/{z}/{x}/{y}.png", true},
        {"ftp://host/{z}/{x}/{y}.png", false},
        {"http://host/{z}/{x}.png", false},
        {"javascript:alert(1)//{z}{x}{y}", false},
        {"http://host/{z}/{x}/{y}.png\"+alert(1)+\"", false},
        {"http://host/{z}/{x}/{y}.png onerror=x", false},
        {"http://user@host/{z}/{x}/{y}.png", false},
        {"http:///{z}/{x}/{y}.png", false},
    };
    for (const auto& c : cases) {
        const map::TileSource t = map::TileSourceFromSetting(c.setting);
        EXPECT_EQ(t.custom, c.custom) << c.setting;
        // A custom source keeps the setting verbatim; otherwise the URL is the default one.
        EXPECT_EQ(t.url, c.custom ? std::string(c.setting) : std::string(map::kDefaultTileUrl))
            << c.setting;
    }
    EXPECT_EQ(map::TileSourceFromSetting("").attribution, map::kDefaultAttribution);
    // A custom source's attribution names the host and port taken from the template.
    EXPECT_EQ(map::TileSourceFromSetting("http://127.0.0.1:8080/{z}/{x}/{y}.png").attribution,
              "Tiles: 127.0.0.1:8080");
    // TileHostRoot cuts the template after the host, with {s} filled in as "a". It returns an
    // empty string when there is no scheme.
    EXPECT_EQ(map::TileHostRoot("https://{s}.tiles.example.org/{z}/{x}/{y}.png"),
              "https://a.tiles.example.org/");
    EXPECT_EQ(map::TileHostRoot(map::kDefaultTileUrl), "https://tile.openstreetmap.org/");
    EXPECT_EQ(map::TileHostRoot("http://127.0.0.1:9/{z}/{x}/{y}"), "http://127.0.0.1:9/");
    EXPECT_EQ(map::TileHostRoot("no scheme"), "");
}
