// The conversion engine end to end on generated recordings: what the pictures
// hold (band, the chart where the unwrapping puts it, pixelated regions), what
// the file holds (header first, no sensor box, the source's frame times, the
// sound passed through or silenced), and that a cancel, a failure or a bad
// input leaves nothing in the output folder.
#include "MediaProbe.h"
#include "MovieAnatomy.h"
#include "PictureCopy.h"
#include "TestSupport.h"
#include "player/MovieConverter.h"
#include "player/ProjectionGeometry.h"
#include "synth/Synth.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <numbers>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Side of the square source recording. ExpectedChart scales chart positions by it, so it must stay
// equal to the width and height used in SetUpTestSuite.
constexpr int kSize = 256;

// Decodes every stream of a file; calls `video` for each picture and
// `audio` for each sound frame. False (with the error) on any failure.
bool DecodeEach(const std::string& path, const std::function<void(const AVFrame&)>& video,
                const std::function<void(const AVFrame&)>& audio, std::string* error) {
    // The context stays null until avformat_open_input succeeds. On either failure,
    // avformat_close_input releases whatever was opened, and the function returns before any
    // decoder exists.
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(fmt, nullptr) < 0) {
        *error = "cannot open";
        avformat_close_input(&fmt);
        return false;
    }
    // Holds one decoder per stream, indexed like the streams, so a packet's stream_index picks its
    // decoder directly.
    std::vector<AVCodecContext*> codecs(fmt->nb_streams, nullptr);
    bool ok = true;
    // Setup stops at the first stream whose decoder cannot be opened. With ok false, the read loop
    // below never runs and the call returns false.
    for (unsigned i = 0; i < fmt->nb_streams && ok; ++i) {
        const AVCodec* codec = avcodec_find_decoder(fmt->streams[i]->codecpar->codec_id);
        codecs[i] = avcodec_alloc_context3(codec);
        // AV_EF_EXPLODE makes the decoder report damaged data as an error instead of concealing
        // it. A corrupt output therefore fails the decode rather than passing quietly.
        codecs[i]->err_recognition = AV_EF_EXPLODE;
        ok = avcodec_parameters_to_context(codecs[i], fmt->streams[i]->codecpar) >= 0 &&
             avcodec_open2(codecs[i], codec, nullptr) >= 0;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Pulls every frame the decoder has ready; receive stops returning 0 once it needs more input
    // or is finished. The one AVFrame is reused for each call, so a callback must copy anything it
    // keeps.
    auto drain = [&](unsigned s) {
        while (avcodec_receive_frame(codecs[s], frame) == 0) {
            if (codecs[s]->codec_type == AVMEDIA_TYPE_VIDEO) {
                video(*frame);
            } else {
                audio(*frame);
            }
        }
    };
    while (ok && av_read_frame(fmt, packet) >= 0) {
        const auto s = static_cast<unsigned>(packet->stream_index);
        // A rejected packet ends the loop through ok. The packet is still unreferenced and the
        // decoder drained first, so nothing leaks.
        if (avcodec_send_packet(codecs[s], packet) < 0) {
            *error = "decoding failed in stream " + std::to_string(s);
            ok = false;
        }
        av_packet_unref(packet);
        drain(s);
    }
    // A null packet puts each decoder into draining, so frames it still holds back reach the
    // callbacks. This is skipped once a failure is known.
    for (unsigned s = 0; s < codecs.size() && ok; ++s) {
        avcodec_send_packet(codecs[s], nullptr);
        drain(s);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    for (AVCodecContext*& c : codecs) {
        avcodec_free_context(&c);
    }
    avformat_close_input(&fmt);
    return ok;
}

synth::Rgb ToRgb(int y, int u, int v) {
    const double yy = (y - 16) * 255.0 / 219.0;
    const double pb = (u - 128) * 255.0 / 224.0;
    const double pr = (v - 128) * 255.0 / 224.0;
    auto c8 = [](double x) { return static_cast<uint8_t>(std::clamp(std::lround(x), 0L, 255L)); };
    return {c8(yy + 1.5748 * pr), c8(yy - 0.1873 * pb - 0.4681 * pr), c8(yy + 1.8556 * pb)};
}

// The chart colour the unwrapping must put at output pixel (x, y), or
// nothing where the point lies near an edge of the chart's cells, in the
// frame-code box or in the ring of digits.
std::optional<synth::Rgb> ExpectedChart(int x, int y) {
    // Output pixel (x, y) maps to grid point (k, j) at half resolution, taken at the pixel centre.
    // For example, x 959, y 959 gives k 479.75, j 479.75, so phi is about 0 and the radius is
    // about 0. The point lands at the picture centre, (128, 128) for kSize 256. At j 160, the
    // first grid row below the band, the radius is 0.572 · cos(π/6) ≈ 0.495.
    const double pi = std::numbers::pi;
    const double k = (x + 0.5) / 2.0;
    const double j = (y + 0.5) / 2.0;
    const double phi = pi * (1.0 - k / 480.0);
    const double radius = 0.572 * std::cos(pi * j / 960.0);
    const double px = (0.5 - radius * std::sin(phi)) * kSize;
    const double py = (0.5 - radius * std::cos(phi)) * kSize;
    // Points within 4 pixels of the frame-code box are skipped, because its content changes from
    // frame to frame and scaling blurs its edge.
    const synth::Rect code = synth::FrameCodeRect(kSize, kSize);
    if (px > code.x - 4 && px < code.x + code.width + 4 && py > code.y - 4 &&
        py < code.y + code.height + 4) {
        return std::nullopt;
    }
    std::optional<synth::Rgb> colour;
    // Samples the chart at the point and at four diagonal neighbours 3 source pixels away. A
    // colour is returned only when all five agree, so pixels near a cell boundary, where scaling
    // and chroma subsampling mix colours, are never judged.
    for (const auto& [dx, dy] :
         std::vector<std::pair<double, double>>{{0, 0}, {-3, -3}, {3, -3}, {-3, 3}, {3, 3}}) {
        const double ex = px + dx - kSize / 2.0;
        const double ey = py + dy - kSize / 2.0;
        // r is 1 at the edge of the circle inscribed in the picture. For example, a point 92
        // pixels from the centre of a 256 picture gives 92 / 128 ≈ 0.72, which is already
        // excluded.
        const double r = std::hypot(ex, ey) / (kSize / 2.0);
        if (r >= 0.72) {
            return std::nullopt; // digits and the circle's edge
        }
        // atan2(ex, −ey) measures the angle from straight up, clockwise with y pointing down. For
        // example, a point directly right of the centre gives π/2.
        const synth::Rgb c = synth::FisheyeChartColor(r, std::atan2(ex, -ey));
        if (colour && !(*colour == c)) {
            return std::nullopt;
        }
        colour = c;
    }
    return colour;
}

// One 1-second kSize × kSize recording is written once per suite into a shared temporary folder.
// Each test gets its own out_ folder, so checks that a folder holds nothing, or exactly one file,
// see only that test's output.
class MovieConverter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        av_log_set_level(AV_LOG_ERROR);
        dir_ = new testsupport::TempDir();
        // ConvertedName derives the output name from this name; the first test expects
        // "YM01_001_093000A_M.MP4" for it.
        source_ = (dir_->path() / "001_093000A_M.MP4").string();
        synth::RecordingOptions o;
        o.width = kSize;
        o.height = kSize;
        o.durationSec = 1.0;
        std::string error;
        ASSERT_TRUE(synth::WriteRecording(source_, o, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Builds a request for the shared source whose output is named by ConvertedName inside folder.
    // Tests then add sinks, regions, progress or cancel hooks.
    player::ConvertRequest Request(const fs::path& folder) const {
        player::ConvertRequest r;
        r.sourcePath = source_;
        r.outputPath = player::ConvertedName(folder.string(), source_);
        return r;
    }

    static testsupport::TempDir* dir_;
    static std::string source_;
    testsupport::TempDir out_;
};

testsupport::TempDir* MovieConverter::dir_ = nullptr;
std::string MovieConverter::source_;

TEST_F(MovieConverter, WritesAPlayablePanoramaOfTheChartWithTheSourcesTimesAndSound) {
    player::ConvertRequest r = Request(out_.path());
    int pictures = 0;
    // The sink sees each converted picture. Luma 16 is black in limited range, so sampling column
    // 1000 every 7th row of rows 0–319 checks the band.
    r.pictureSink = [&](const player::ConvertedPicture& p) {
        ++pictures;
        ASSERT_EQ(p.picture.width, 1920);
        ASSERT_EQ(p.picture.height, 960);
        for (int row = 0; row < 320; row += 7) {
            ASSERT_EQ(p.picture.plane[0][static_cast<ptrdiff_t>(row) * p.picture.stride[0] + 1000],
                      16);
        }
    };
    // Each (value, total) report is recorded. The run must start at (0, frames) and end at
    // (frames, frames).
    std::vector<std::pair<int, int>> progress;
    r.progress = [&](int value, int total) { progress.emplace_back(value, total); };
    const player::ConvertResult result = player::ConvertMovie(r);
    ASSERT_EQ(result.status, player::ConvertStatus::Success) << result.error;
    EXPECT_EQ(testsupport::FileNamesIn(out_.path()),
              std::vector<std::string>{"YM01_001_093000A_M.MP4"});

    // The frame count is taken from default options with the same duration. The comparison relies
    // on the count not depending on the picture size.
    synth::RecordingOptions made;
    made.durationSec = 1.0;
    const int frames = synth::FrameCount(made);
    EXPECT_EQ(pictures, frames);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(0, frames));
    EXPECT_EQ(progress.back(), std::make_pair(frames, frames));
    // Pairs sort lexicographically and the total never changes, so this checks that progress never
    // goes backwards.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // Header first, no sensor box.
    const std::string bytes = testsupport::ReadFileBytes(r.outputPath);
    std::vector<std::string> order;
    // TopLevelBoxes gives the file's top-level boxes in file order. moov before mdat means the
    // header can be read before the media data. gps0 must not be carried over from the source.
    for (const synthtest::Box& b : synthtest::TopLevelBoxes(bytes)) {
        order.push_back(b.type);
    }
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "ftyp");
    const auto moov = std::find(order.begin(), order.end(), "moov");
    const auto mdat = std::find(order.begin(), order.end(), "mdat");
    ASSERT_NE(mdat, order.end());
    EXPECT_LT(moov, mdat);
    EXPECT_EQ(std::find(order.begin(), order.end(), "gps0"), order.end());

    // Same frame times; the sound's packets unchanged.
    const testsupport::MediaFile in = testsupport::ReadMedia(source_);
    const testsupport::MediaFile out = testsupport::ReadMedia(r.outputPath);
    ASSERT_TRUE(in.ok && out.ok) << in.error << out.error;
    ASSERT_EQ(out.streams.size(), 2u);
    EXPECT_EQ(out.streams[0].width, 1920);
    EXPECT_EQ(out.streams[0].height, 960);
    // Converts each pts to seconds through its stream's time base, then sorts. Packets are stored
    // in decode order, which can differ from presentation order. For example, pts 512 at 1/12800
    // is 0.04 s.
    auto times = [](const std::vector<testsupport::MediaPacket>& packets, const auto& s) {
        std::vector<double> t;
        for (const testsupport::MediaPacket& p : packets) {
            t.push_back(static_cast<double>(p.pts) * s.timeBaseNum / s.timeBaseDen);
        }
        std::sort(t.begin(), t.end());
        return t;
    };
    // Times are compared in seconds, not raw pts, so the output may use a different time base than
    // the source.
    const std::vector<double> tin = times(in.Stream(0), in.streams[0]);
    const std::vector<double> tout = times(out.Stream(0), out.streams[0]);
    ASSERT_EQ(tin.size(), tout.size());
    for (size_t i = 0; i < tin.size(); ++i) {
        EXPECT_NEAR(tin[i], tout[i], 1e-6) << i;
    }
    const std::vector<testsupport::MediaPacket> ain = in.Stream(1);
    const std::vector<testsupport::MediaPacket> aout = out.Stream(1);
    ASSERT_EQ(ain.size(), aout.size());
    // Byte-equal audio packets at the same pts show the sound was copied, not re-encoded.
    for (size_t i = 0; i < ain.size(); ++i) {
        EXPECT_EQ(ain[i].data, aout[i].data) << i;
        EXPECT_EQ(ain[i].pts, aout[i].pts) << i;
    }

    // Every decoded picture: black band; the chart where the formula puts it.
    int decoded = 0;
    int checked = 0;
    int wrong = 0;
    std::string error;
    ASSERT_TRUE(DecodeEach(
        r.outputPath,
        [&](const AVFrame& f) {
            ++decoded;
            // Every decoded frame is checked: band rows sampled every 3rd row and 5th column may
            // reach 18, allowing compression noise above black's 16.
            for (int row = 0; row < 320; row += 3) {
                for (int x = 0; x < 1920; x += 5) {
                    ASSERT_LE(f.data[0][row * f.linesize[0] + x], 18) << row << "," << x;
                }
            }
            // Only the tenth decoded picture is compared with the chart, to keep the per-pixel
            // check to one frame.
            if (decoded != 10) {
                return;
            }
            // Starting at row 330 keeps ten rows away from the band's edge at 320, where
            // compression mixes black into the chart.
            for (int y = 330; y < 960; y += 9) {
                for (int x = 0; x < 1920; x += 13) {
                    const std::optional<synth::Rgb> want = ExpectedChart(x, y);
                    if (!want) {
                        continue;
                    }
                    // Chroma is read at (x / 2, y / 2), which assumes the decoded output is 4:2:0.
                    const synth::Rgb got = ToRgb(f.data[0][y * f.linesize[0] + x],
                                                 f.data[1][y / 2 * f.linesize[1] + x / 2],
                                                 f.data[2][y / 2 * f.linesize[2] + x / 2]);
                    ++checked;
                    // Allows 28 per channel for compression. Once five pixels differ, ASSERT_LT
                    // leaves the callback, so a broken mapping reports a few examples instead of
                    // thousands.
                    if (std::abs(got.r - want->r) > 28 || std::abs(got.g - want->g) > 28 ||
                        std::abs(got.b - want->b) > 28) {
                        ++wrong;
                        ADD_FAILURE() << "at " << x << "," << y << " got " << int{got.r} << ","
                                      << int{got.g} << "," << int{got.b} << " want " << int{want->r}
                                      << "," << int{want->g} << "," << int{want->b};
                        ASSERT_LT(wrong, 5);
                    }
                }
            }
        },
        [](const AVFrame&) {}, &error))
        << error;
    // Every frame must decode, and more than 1000 pixels must actually have been compared.
    // Otherwise ExpectedChart skipping nearly everything would pass unnoticed.
    EXPECT_EQ(decoded, frames);
    EXPECT_GT(checked, 1000);
}

TEST_F(MovieConverter, RegionsArePixelatedAndNothingElseChangesAndSilenceKeepsThePackets) {
    std::vector<PictureCopy> plain;
    player::ConvertRequest a;
    a.sourcePath = source_; // a preview run without regions: the same pictures, unframed
    // Keeps a copy of picture 5 from the run without regions, as the reference.
    a.pictureSink = [&](const player::ConvertedPicture& p) {
        if (p.index == 5) {
            plain.push_back(CopyPicture(p.picture));
        }
    };
    // A request without outputPath still produces pictures; the later preview test shows it writes
    // no file.
    ASSERT_EQ(player::ConvertMovie(a).status, player::ConvertStatus::Success);
    ASSERT_EQ(plain.size(), 1u);

    player::ConvertRequest r = Request(out_.path());
    r.removeSound = true;
    // The cell-anchor check below assumes 9-pixel cells: 45 × 36 pixels is exactly 5 × 4 of them.
    const player::MaskRect region{700, 500, 745, 536}; // 5 x 4 cells
    r.regions = {region, {0, 0, 1920, 100}};           // the second lies in the band
    std::vector<PictureCopy> masked;
    r.pictureSink = [&](const player::ConvertedPicture& p) {
        if (p.index == 5) {
            masked.push_back(CopyPicture(p.picture));
        }
    };
    const player::ConvertResult result = player::ConvertMovie(r);
    ASSERT_EQ(result.status, player::ConvertStatus::Success) << result.error;
    ASSERT_EQ(masked.size(), 1u);
    const PictureCopy& p = plain.front();
    const PictureCopy& m = masked.front();
    int differing = 0;
    // Outside the region, luma must equal the reference exactly, so the region lying in the band
    // changed nothing outside the band.
    for (int y = 0; y < 960; ++y) {
        for (int x = 0; x < 1920; ++x) {
            const bool inside =
                x >= region.left && x < region.right && y >= region.top && y < region.bottom;
            if (!inside) {
                ASSERT_EQ(m.Y(x, y), p.Y(x, y)) << x << "," << y;
                continue;
            }
            // The anchor is the top-left pixel of the pixel's cell. For example, x 712 with left
            // 700 gives 700 + 12 / 9 · 9 = 709.
            const int cx = region.left + (x - region.left) / 9 * 9;
            const int cy = region.top + (y - region.top) / 9 * 9;
            ASSERT_EQ(m.Y(x, y), m.Y(cx, cy)) << x << "," << y;
            differing += m.Y(x, y) != p.Y(x, y);
        }
    }
    EXPECT_GT(differing, 100); // the chart's edges inside it were flattened

    // Silence: the same packets at the same times, decoding to zeros.
    const testsupport::MediaFile in = testsupport::ReadMedia(source_);
    const testsupport::MediaFile out = testsupport::ReadMedia(r.outputPath);
    const std::vector<testsupport::MediaPacket> ain = in.Stream(1);
    // Only timing is compared: removeSound keeps each packet's place but not its content.
    const std::vector<testsupport::MediaPacket> aout = out.Stream(1);
    ASSERT_EQ(ain.size(), aout.size());
    for (size_t i = 0; i < ain.size(); ++i) {
        EXPECT_EQ(ain[i].pts, aout[i].pts) << i;
        EXPECT_EQ(ain[i].dts, aout[i].dts) << i;
        // The last packet is stored as long as the source's edit list plays it.
        if (i + 1 < ain.size()) {
            EXPECT_EQ(ain[i].duration, aout[i].duration) << i;
        }
    }
    // Counts the source's audio frames, so the silenced output must decode to just as many.
    int sourceFrames = 0;
    std::string error;
    ASSERT_TRUE(DecodeEach(
        source_, [](const AVFrame&) {}, [&](const AVFrame&) { ++sourceFrames; }, &error));
    int audioFrames = 0;
    float loudest = 0;
    ASSERT_TRUE(DecodeEach(
        r.outputPath, [](const AVFrame&) {},
        [&](const AVFrame& f) {
            ++audioFrames;
            // Planar float: one sample array per channel in extended_data. A peak of exactly 0.0
            // means every sample is zero.
            ASSERT_EQ(f.format, AV_SAMPLE_FMT_FLTP);
            for (int c = 0; c < f.ch_layout.nb_channels; ++c) {
                const auto* s = reinterpret_cast<const float*>(f.extended_data[c]);
                for (int i = 0; i < f.nb_samples; ++i) {
                    loudest = std::max(loudest, std::abs(s[i]));
                }
            }
        },
        &error))
        << error;
    EXPECT_EQ(audioFrames, sourceFrames);
    EXPECT_EQ(loudest, 0.0f);
}

TEST_F(MovieConverter, PreviewFramesRegionsInRedAndWritesNothing) {
    // Points are pressed in a 1000-wide view and, per the comments, land scaled by 1.92 in the
    // 1920-wide picture.
    player::MaskRegions live(1000, 1920);
    live.Press(500, 300);
    live.Release(600, 400); // 960,576 .. 1152,768
    live.Press(100, 300);
    live.Drag(200, 350); // still dragging: 192,576 .. 384,672
    player::ConvertRequest r;
    r.sourcePath = source_;
    // The run reads the regions through this pointer, so both the released region and the one
    // still being dragged are drawn.
    r.liveRegions = &live;
    std::vector<PictureCopy> seen;
    r.pictureSink = [&](const player::ConvertedPicture& p) {
        if (p.index == 0) {
            seen.push_back(CopyPicture(p.picture));
        }
    };
    ASSERT_EQ(player::ConvertMovie(r).status, player::ConvertStatus::Success);
    ASSERT_EQ(seen.size(), 1u);
    // Clears the regions and reruns the same request to get the unframed reference for picture 0.
    live.RemoveAll();
    std::vector<PictureCopy> plain;
    r.pictureSink = [&](const player::ConvertedPicture& p) {
        if (p.index == 0) {
            plain.push_back(CopyPicture(p.picture));
        }
    };
    ASSERT_EQ(player::ConvertMovie(r).status, player::ConvertStatus::Success);
    ASSERT_EQ(plain.size(), 1u);
    // Two-pixel red lines along the inside of each region's edges (the
    // dragged one too); the rest of the picture as without regions.
    auto onFrame = [](int x, int y, const player::MaskRect& m) {
        const bool in = x >= m.left && x < m.right && y >= m.top && y < m.bottom;
        return in && (x < m.left + 2 || x >= m.right - 2 || y < m.top + 2 || y >= m.bottom - 2);
    };
    const player::MaskRect done{960, 576, 1152, 768};
    const player::MaskRect dragged{192, 576, 384, 672};
    // The band rows above 320 are not compared. Luma 63 is red in limited range, as the retouch
    // test checks.
    for (int y = 320; y < 960; ++y) {
        for (int x = 0; x < 1920; ++x) {
            if (onFrame(x, y, done) || onFrame(x, y, dragged)) {
                ASSERT_EQ(seen[0].Y(x, y), 63) << x << "," << y;
            } else {
                ASSERT_EQ(seen[0].Y(x, y), plain[0].Y(x, y)) << x << "," << y;
            }
        }
    }
    // A preview run has no outputPath and leaves the folder empty.
    EXPECT_TRUE(testsupport::FileNamesIn(out_.path()).empty());
}

TEST_F(MovieConverter, CancelAndFailureLeaveNothing) {
    std::atomic<bool> cancel{false};
    player::ConvertRequest r = Request(out_.path());
    r.cancel = &cancel;
    // The flag is raised once 5 frames are reported. The run must end as Cancelled and remove its
    // partial output.
    r.progress = [&](int value, int) {
        if (value >= 5) {
            cancel = true;
        }
    };
    EXPECT_EQ(player::ConvertMovie(r).status, player::ConvertStatus::Cancelled);
    EXPECT_TRUE(testsupport::FileNamesIn(out_.path()).empty());

    // The source cut short under the running conversion, as a card pulled
    // out: an error, and nothing in the folder.
    const fs::path copy = out_.path() / "src" / "002_093100A_M.MP4";
    fs::create_directories(copy.parent_path());
    synth::RecordingOptions longer;
    longer.width = 128;
    longer.height = 128;
    longer.durationSec = 3.0;
    std::string error;
    ASSERT_TRUE(synth::WriteRecording(copy.string(), longer, &error)) << error;
    fs::create_directories(out_.path() / "out");
    player::ConvertRequest cut = Request(out_.path() / "out");
    cut.sourcePath = copy.string();
    cut.outputPath = player::ConvertedName((out_.path() / "out").string(), cut.sourcePath);
    cut.progress = [&](int value, int) {
        // A few frames are in flight between the stages at most, so the
        // reader is still in the first third when the first one is written.
        if (value == 1) {
            // Truncating the source to a third once the first frame is written makes the reader
            // hit the end of the data early.
            fs::resize_file(copy, fs::file_size(copy) / 3);
        }
    };
    const player::ConvertResult failed = player::ConvertMovie(cut);
    EXPECT_EQ(failed.status, player::ConvertStatus::Failure);
    EXPECT_FALSE(failed.error.empty());
    EXPECT_TRUE(testsupport::FileNamesIn(out_.path() / "out").empty());

    // A folder that does not exist.
    player::ConvertRequest nowhere = Request(out_.path() / "missing");
    // A missing output folder is a failure, and the converter must not create the folder.
    EXPECT_EQ(player::ConvertMovie(nowhere).status, player::ConvertStatus::Failure);
    EXPECT_FALSE(fs::exists(out_.path() / "missing"));
}

TEST_F(MovieConverter, ACancelSeenByTheOtherStagesFirstStillEndsTheRun) {
    // The cancel is a polled flag. Here only the reading and unwrapping
    // stages see it, once a picture has reached the writer, which then waits
    // for a next picture that never comes unless the stages that stop wake it.
    std::atomic<std::thread::id> writer{}; // the thread that calls ConvertMovie writes
    std::atomic<bool> pictureSeen{false};
    player::ConvertRequest r = Request(out_.path());
    // True only after the first picture and only on threads other than the writer. writer is
    // stored on the running thread before ConvertMovie starts, so the writer's own checks never
    // see the cancel.
    r.cancelled = [&] { return pictureSeen.load() && std::this_thread::get_id() != writer.load(); };
    r.progress = [&](int value, int) {
        if (value >= 1) {
            pictureSeen = true;
        }
    };
    // The promise is shared with the thread by value, so the thread's copy never points at this
    // stack frame.
    auto done = std::make_shared<std::promise<player::ConvertStatus>>();
    std::future<player::ConvertStatus> status = done->get_future();
    std::thread run([&r, &writer, done] {
        writer = std::this_thread::get_id();
        done->set_value(player::ConvertMovie(r).status);
    });
    // A hung run cannot be joined, and destroying a joinable std::thread would terminate the
    // process. So the process leaves through _Exit after flushing the failure message.
    if (status.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the conversion never returned after the cancel";
        std::fflush(nullptr);
        std::_Exit(1); // the hung run cannot be joined
    }
    run.join();
    // Either Cancelled or Failure is accepted, as long as the run returns and leaves no file.
    EXPECT_NE(status.get(), player::ConvertStatus::Success);
    EXPECT_TRUE(testsupport::FileNamesIn(out_.path()).empty());
}

TEST_F(MovieConverter, FullDiskFailsCleanly) {
    const fs::path small = out_.path() / "small";
    fs::create_directories(small);
    // Mounting a tmpfs needs root. Its 400 KiB is far below an output written at the rate the
    // estimate test checks.
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=400k") != 0) {
        GTEST_SKIP() << "needs root to mount a small file system";
    }
    player::ConvertRequest r = Request(small);
    const player::ConvertResult result = player::ConvertMovie(r);
    EXPECT_EQ(result.status, player::ConvertStatus::Failure);
    // The error text must mention space, and the partial file must be gone from the full file
    // system.
    EXPECT_NE(result.error.find("space"), std::string::npos) << result.error;
    EXPECT_TRUE(testsupport::FileNamesIn(small).empty());
    ::umount(small.c_str());
}

TEST(MovieConverterInputs, BadInputsGiveAnErrorOrAPlayableOutputAndNeverAPartialFile) {
    // Quiet, because the spoiled inputs make the libraries log errors the test expects.
    av_log_set_level(AV_LOG_QUIET);
    testsupport::TempDir dir;
    // Each case builds a fresh recording, then optionally spoils it through spoil. converts says
    // whether a playable output or a failure is expected.
    struct Case {
        std::string name;
        int width = 160;
        int height = 160;
        bool audio = true;
        std::function<void(const fs::path&)> spoil;
        bool converts = true;
    };
    const std::vector<Case> cases = {
        {"not square", 320, 180, true, {}, true},
        {"portrait", 96, 160, true, {}, true},
        {"smallest", 16, 16, true, {}, true},
        {"no sound", 160, 160, false, {}, true},
        {"truncated", 160, 160, true,
         [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }, false},
        {"not a movie", 160, 160, true,
         [](const fs::path& p) { testsupport::WriteFileBytes(p, std::string(5000, 'x')); }, false},
        {"empty", 160, 160, true, [](const fs::path& p) { fs::resize_file(p, 0); }, false},
    };
    for (const Case& c : cases) {
        // &c − cases.data() is the case's index, giving each case its own source and output
        // folders.
        const fs::path src = dir / ("src_" + std::to_string(&c - cases.data())) / "003_M.MP4";
        const fs::path out = dir / ("out_" + std::to_string(&c - cases.data()));
        fs::create_directories(src.parent_path());
        fs::create_directories(out);
        synth::RecordingOptions o;
        o.width = c.width;
        o.height = c.height;
        o.durationSec = 0.5;
        o.audio = c.audio;
        std::string error;
        ASSERT_TRUE(synth::WriteRecording(src.string(), o, &error)) << c.name << ": " << error;
        if (c.spoil) {
            c.spoil(src);
        }
        player::ConvertRequest r;
        r.sourcePath = src.string();
        r.outputPath = player::ConvertedName(out.string(), src.string());
        r.removeSound = true;
        // The region starts left of the picture and ends below it, so every case also exercises
        // clipping. removeSound also runs on the case without sound.
        r.regions = {{-50, 900, 40, 2000}};
        const player::ConvertResult result = player::ConvertMovie(r);
        if (c.converts) {
            ASSERT_EQ(result.status, player::ConvertStatus::Success)
                << c.name << ": " << result.error;
            EXPECT_TRUE(testsupport::DecodeMedia(r.outputPath).ok) << c.name;
            // Exactly one file: no temporary or partial file is left beside the output.
            EXPECT_EQ(testsupport::FileNamesIn(out).size(), 1u) << c.name;
        } else {
            EXPECT_EQ(result.status, player::ConvertStatus::Failure) << c.name;
            EXPECT_FALSE(result.error.empty()) << c.name;
            EXPECT_TRUE(testsupport::FileNamesIn(out).empty()) << c.name;
        }
    }
}

TEST(ConversionEstimate, CountsTheVideoAtItsBitRateAndTheSoundAsItIs) {
    av_log_set_level(AV_LOG_ERROR);
    testsupport::TempDir dir;
    const std::string src = (dir / "004_M.MP4").string();
    synth::RecordingOptions o;
    o.width = 64;
    o.height = 64;
    o.durationSec = 2.0;
    std::string error;
    ASSERT_TRUE(synth::WriteRecording(src, o, &error)) << error;
    const player::ConvertEstimate e = player::EstimateConversion(src);
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_NEAR(e.durationSec, 2.0, 0.05);
    // 80 Mbit/s for 2 s is 20 MB; the sound and the header add little.
    EXPECT_GT(e.outputBytes, 19'900'000u);
    EXPECT_LT(e.outputBytes, 20'300'000u);
    // The peak is exactly twice the output size.
    EXPECT_EQ(e.peakBytes, 2 * e.outputBytes);
    // A missing source gives ok false rather than a zero estimate.
    EXPECT_FALSE(player::EstimateConversion((dir / "none.MP4").string()).ok);
}

} // namespace
