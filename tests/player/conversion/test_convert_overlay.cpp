// The overlay of the upload copy read back from generated recordings: the
// date, time and speed (and G values) that each output frame carries, the
// panel's placeholders where the recording has no fix or no sensor box, the
// mask drawn over it, and the preview run showing it. The drawn text is read
// back with a matcher over the atlas's glyphs, so a wrong value, a shifted
// field or a missing line all read as a different text.
#include "TestSupport.h"
#include "player/ConvertOverlay.h"
#include "player/MovieConverter.h"
#include "synth/Synth.h"

#include <playcore/GpsSample.h>
#include <playcore/MovieProbe.h>
#include <playcore/SensorTrack.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

using player::GlyphAtlas;

// The luma plane of one picture.
struct Luma {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y;
    int At(int x, int row) const { return y[static_cast<size_t>(row * width + x)]; }
};

Luma LumaOf(const uint8_t* plane, int stride, int width, int height) {
    Luma l;
    l.width = width;
    l.height = height;
    for (int row = 0; row < height; ++row) {
        l.y.insert(l.y.end(), plane + static_cast<ptrdiff_t>(row) * stride,
                   plane + static_cast<ptrdiff_t>(row) * stride + width);
    }
    return l;
}

// The luma of the output's pictures whose presentation index is in `wanted`.
std::map<int, Luma> DecodeLuma(const std::string& path, const std::set<int>& wanted) {
    std::map<int, Luma> out;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return out;
    }
    const int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(fmt->streams[video]->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, fmt->streams[video]->codecpar);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int index = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            if (wanted.count(index) != 0) {
                out[index] =
                    LumaOf(frame->data[0], frame->linesize[0], frame->width, frame->height);
            }
            ++index;
        }
    };
    while (av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == video) {
            avcodec_send_packet(ctx, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return out;
}

// Reads `lines` lines of `chars` cells from the overlay's place: each cell's
// pixels are taken as ink where they stand out from the panel background,
// and the cell reads as the glyph whose ink differs in the fewest pixels
// ('?' when none comes within a tenth of the cell).
std::vector<std::string> ReadOverlay(const Luma& luma, const GlyphAtlas& atlas,
                                     const std::vector<std::size_t>& chars) {
    std::vector<player::OverlayLine> shape(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        shape[i].text.assign(chars[i], ' ');
    }
    const player::OverlayBox box = player::OverlayBoxFor(atlas, shape, luma.height);
    const int background = luma.At(box.x + 2, box.y + 2);
    std::vector<std::string> read;
    const int cellPixels = atlas.cellWidth * atlas.cellHeight;
    for (std::size_t li = 0; li < chars.size(); ++li) {
        std::string text;
        for (std::size_t ci = 0; ci < chars[li]; ++ci) {
            const int left =
                box.x + player::kOverlayPadding + static_cast<int>(ci) * atlas.cellWidth;
            const int top =
                box.y + player::kOverlayPadding + static_cast<int>(li) * atlas.cellHeight;
            char best = '?';
            int bestMiss = cellPixels / 10;
            for (const char* c = player::kOverlayCharacters; *c != '\0'; ++c) {
                const uint8_t* glyph = atlas.Glyph(*c);
                int miss = 0;
                for (int y = 0; y < atlas.cellHeight; ++y) {
                    for (int x = 0; x < atlas.cellWidth; ++x) {
                        const bool ink = std::abs(luma.At(left + x, top + y) - background) > 20;
                        miss += ink != (glyph[y * atlas.cellWidth + x] > 127) ? 1 : 0;
                    }
                }
                if (miss < bestMiss) {
                    bestMiss = miss;
                    best = *c;
                }
            }
            text += best;
        }
        read.push_back(text);
    }
    return read;
}

class ConvertOverlay : public ::testing::Test {
protected:
    // A main-camera recording of `seconds` whose first `invalidFirst`
    // sensor records have no fix; without a sensor box when `gps0` is false.
    std::string Record(const std::string& name, int invalidFirst, bool gps0 = true) {
        synth::RecordingOptions o;
        o.width = 256;
        o.height = 256;
        o.durationSec = 2.0;
        o.audio = false;
        o.gps0 = gps0;
        o.sensor.invalidFirst = invalidFirst;
        o.sensor.cruiseKmh = 57.0;
        const std::string path = (dir_.path() / name).string();
        std::string error;
        EXPECT_TRUE(synth::WriteRecording(path, o, &error)) << error;
        return path;
    }

    std::string Convert(const std::string& source, player::OverlayOptions overlay,
                        std::vector<player::MaskRect> regions = {}) {
        player::ConvertRequest r;
        r.sourcePath = source;
        r.outputPath = player::ConvertedName(dir_.path().string(), source);
        r.overlay = overlay;
        r.regions = std::move(regions);
        const player::ConvertResult result = player::ConvertMovie(r);
        EXPECT_EQ(result.status, player::ConvertStatus::Success) << result.error;
        return r.outputPath;
    }

    // The date and speed the panel shows for `frame`: the date counted from
    // the recording's start by the frame period, the speed of the record the
    // frame map ties to the frame (blank without a usable fix).
    static std::pair<std::string, std::string> Expected(const std::string& source, int frame) {
        const playcore::MovieProbeResult probe = playcore::ProbeMovie(source);
        playcore::SensorTrack track;
        EXPECT_TRUE(track.Load(source));
        track.BuildFrameMap(static_cast<int32_t>(probe.durationSec * 1000.0f / probe.framePeriodMs),
                            probe.framePeriodMs);
        const int second = static_cast<int>(std::floor(frame * probe.framePeriodMs / 1000.0));
        char date[32];
        std::snprintf(date, sizeof date, "2024/05/17 09:30:%02d", second);
        const playcore::AccelSample* a = track.SampleForFrame(frame);
        const playcore::GpsSample* g = a != nullptr ? track.LinkedGps(*a) : nullptr;
        char speed[32] = "    km/h";
        if (g != nullptr && playcore::IsUsableFix(*g)) {
            std::snprintf(speed, sizeof speed, "%3.0f km/h", g->speed);
        }
        return {date, speed};
    }

    testsupport::TempDir dir_;
    const GlyphAtlas atlas_ = player::BuiltInGlyphAtlas(player::kOverlayDotScale);
};

} // namespace

TEST_F(ConvertOverlay, EveryFrameCarriesItsDateAndSpeedAndTheFixlessOnesThePlaceholders) {
    // The first second has no fix: those frames show the date but no speed.
    const std::string source = Record("001_093000A_M.MP4", 10);
    const std::string out = Convert(source, {true, false});
    const std::set<int> frames{0, 12, 29, 31, 44, 57};
    const std::map<int, Luma> pictures = DecodeLuma(out, frames);
    ASSERT_EQ(pictures.size(), frames.size());
    bool sawSpeed = false;
    bool sawBlank = false;
    for (const auto& [frame, luma] : pictures) {
        SCOPED_TRACE(frame);
        const auto [date, speed] = Expected(source, frame);
        const std::vector<std::string> read = ReadOverlay(luma, atlas_, {19, 8});
        EXPECT_EQ(read[0], date);
        EXPECT_EQ(read[1], speed);
        sawBlank = sawBlank || speed.substr(0, 3) == "   ";
        sawSpeed = sawSpeed || speed.substr(0, 3) != "   ";
    }
    // Both kinds were among the frames read.
    EXPECT_TRUE(sawSpeed);
    EXPECT_TRUE(sawBlank);
}

TEST_F(ConvertOverlay, WithoutASensorBoxOrWhenParkedThePanelsPlaceholdersShow) {
    const std::string source = Record("002_093002A_M.MP4", 0, false);
    const std::string out = Convert(source, {true, true});
    const std::map<int, Luma> pictures = DecodeLuma(out, {5, 40});
    ASSERT_EQ(pictures.size(), 2u);
    for (const auto& [frame, luma] : pictures) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(
            ReadOverlay(luma, atlas_, {19, 8, 20}),
            (std::vector<std::string>{"0000/00/00 00:00:00", "    km/h", "-0.00G -0.00G -0.00G"}));
    }
    // A parking recording (trigger P) has fixes, but the panel shows no
    // speed for it; its date is there.
    const std::string parked = Record("004_093006P_M.MP4", 0);
    const std::map<int, Luma> parkedPictures = DecodeLuma(Convert(parked, {true, false}), {30});
    ASSERT_EQ(parkedPictures.size(), 1u);
    const std::vector<std::string> read = ReadOverlay(parkedPictures.at(30), atlas_, {19, 8});
    EXPECT_EQ(read[0], Expected(parked, 30).first);
    EXPECT_EQ(read[1], "    km/h");
}

TEST_F(ConvertOverlay, AMaskOverTheOverlayHidesItAndThePreviewShowsIt) {
    const std::string source = Record("003_093004A_M.MP4", 0);
    std::vector<player::OverlayLine> shape(2);
    shape[0].text.assign(19, ' ');
    shape[1].text.assign(8, ' ');
    const player::OverlayBox box = player::OverlayBoxFor(atlas_, shape, player::kConvertHeight);
    const player::MaskRect mask{box.x, box.y, box.x + box.width, box.y + box.height};
    const std::string out = Convert(source, {true, false}, {mask});
    const std::map<int, Luma> pictures = DecodeLuma(out, {30});
    ASSERT_EQ(pictures.size(), 1u);
    const Luma& luma = pictures.at(30);
    // Nothing of the text is left: every 9 x 9 cell of the mask is one flat
    // tone (up to the encoder's noise), where the glyphs' strokes would be
    // as thin as a dot of the font.
    int cellsWithStrokes = 0;
    for (int cy = mask.top; cy + 9 <= mask.bottom; cy += 9) {
        for (int cx = mask.left; cx + 9 <= mask.right; cx += 9) {
            int lo = 255;
            int hi = 0;
            for (int y = cy + 1; y < cy + 8; ++y) {
                for (int x = cx + 1; x < cx + 8; ++x) {
                    lo = std::min(lo, luma.At(x, y));
                    hi = std::max(hi, luma.At(x, y));
                }
            }
            cellsWithStrokes += hi - lo > 40 ? 1 : 0;
        }
    }
    EXPECT_EQ(cellsWithStrokes, 0);

    // The preview run (no output) draws the overlay into the pictures it
    // hands over, the regions framed rather than pixelated.
    player::ConvertRequest preview;
    preview.sourcePath = source;
    preview.overlay = {true, false};
    std::map<int, std::vector<std::string>> seen;
    preview.pictureSink = [&](const player::ConvertedPicture& p) {
        if (p.index == 20) {
            const Luma l =
                LumaOf(p.picture.plane[0], p.picture.stride[0], p.picture.width, p.picture.height);
            seen[20] = ReadOverlay(l, atlas_, {19, 8});
        }
    };
    const player::ConvertResult r = player::ConvertMovie(preview);
    ASSERT_EQ(r.status, player::ConvertStatus::Success) << r.error;
    const auto [date, speed] = Expected(source, 20);
    EXPECT_EQ(seen[20], (std::vector<std::string>{date, speed}));
}

TEST(ConvertOverlayOptions, TheCommandLinesListIsParsed) {
    struct Case {
        const char* list;
        bool ok;
        bool g;
    };
    const Case cases[] = {{"time,speed", true, false},  {"speed,time,g", true, true},
                          {"time,speed,g", true, true}, {"g", false, false},
                          {"time", false, false},       {"time,speed,x", false, false},
                          {"", false, false},           {"time,,speed", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        player::OverlayOptions o;
        EXPECT_EQ(player::ParseOverlayOptions(c.list, &o), c.ok);
        if (c.ok) {
            EXPECT_TRUE(o.timeSpeed);
            EXPECT_EQ(o.g, c.g);
        }
    }
}
