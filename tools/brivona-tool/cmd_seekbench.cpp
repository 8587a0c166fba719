// brivona-tool seekbench: how long a frame-accurate seek takes, from the call
// to the picture of that frame on screen, against FFmpeg's own decode to the
// same frame (seek to the key frame before it, decode up to it) in the same
// process and run. Prints JSON with the medians per target frame and overall.
#include "Json.h"

#include "ToolPlayer.h"
#include "player/CPlayer.h"
#include "player/CPlayerTestWindow.h"
#include "player/DisplayMode.h"
#include "player/PlayerContext.h"
#include "player/PlayerOps.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Returns the one-line summary of this command and its options.
const char* help_seekbench() {
    return "seekbench FILE [--frames N,N,...] [--rounds R] [--mode M] [--size WxH]  seek figures";
}

namespace {

// Printed on --help to stdout and after usage errors to stderr.
const char kUsage[] =
    "usage: brivona-tool seekbench FILE [--frames N,N,...] [--rounds R] [--mode M] [--size WxH]\n"
    "  --frames   target frames (default: six spread over the file, key frames and\n"
    "             the last frames of groups among them)\n"
    "  --rounds   how often each target is sought by each side (default 5)\n"
    "  --mode M   display mode 1..5 (default 5)\n"
    "  --size WxH window size (default 732x411)\n"
    "prints {targets: [{frame, player_ms, ffmpeg_ms}], player_ms_p50, ffmpeg_ms_p50, ratio}\n";

// Takes a copy so it can sort it; empty gives 0, and an even count averages the middle two, so {3,
// 1, 2, 4} gives 2.5.
double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

// Wall time on the monotonic clock, in fractional milliseconds.
double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// FFmpeg decoding the file on its own, with the decoder threads it picks for
// this machine.
class FfmpegSeeker {
public:
    // Runs after a failed Open as well, since every member starts null and is freed through its
    // address.
    ~FfmpegSeeker() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&decoder_);
        avformat_close_input(&format_);
    }

    // Reads the whole file once to list frame times, then sorts them so frame n is the n-th
    // picture in presentation order rather than in stored packet order; fails when no video packet
    // carries a time.
    bool Open(const std::string& path) {
        if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format_, nullptr) < 0) {
            return false;
        }
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream_ < 0 || codec == nullptr) {
            return false;
        }
        decoder_ = avcodec_alloc_context3(codec);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (decoder_ == nullptr || packet_ == nullptr || frame_ == nullptr ||
            avcodec_parameters_to_context(decoder_, format_->streams[stream_]->codecpar) < 0) {
            return false;
        }
        decoder_->thread_count = 0; // FFmpeg's own choice for the machine
        if (avcodec_open2(decoder_, codec, nullptr) < 0) {
            return false;
        }
        // Presentation times of every frame, in order.
        while (av_read_frame(format_, packet_) >= 0) {
            if (packet_->stream_index == stream_ && packet_->pts != AV_NOPTS_VALUE) {
                pts_.push_back(packet_->pts);
            }
            av_packet_unref(packet_);
        }
        std::sort(pts_.begin(), pts_.end());
        return !pts_.empty();
    }

    int64_t FrameCount() const { return static_cast<int64_t>(pts_.size()); }

    // Milliseconds until the picture of `frame` is decoded; negative when it
    // never is.
    double SeekTo(int64_t frame) {
        const int64_t target = pts_[static_cast<size_t>(frame)];
        const auto t0 = std::chrono::steady_clock::now();
        if (av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD) < 0) {
            return -1.0;
        }
        // Drops pictures still queued from the previous seek, which would otherwise be taken for
        // the target.
        avcodec_flush_buffers(decoder_);
        bool draining = false;
        for (;;) {
            int r = avcodec_receive_frame(decoder_, frame_);
            if (r == 0) {
                const int64_t t = frame_->best_effort_timestamp;
                av_frame_unref(frame_);
                if (t >= target) {
                    return MsSince(t0);
                }
                continue;
            }
            // Any error other than "needs more input", or needing input again after the end was
            // signalled, means the target was never decoded.
            if (r != AVERROR(EAGAIN) || draining) {
                return -1.0;
            }
            r = av_read_frame(format_, packet_);
            if (r < 0) {
                // A null packet tells the decoder the input has ended, so it hands out the
                // pictures it still holds.
                avcodec_send_packet(decoder_, nullptr);
                draining = true;
                continue;
            }
            // Packets of other streams are released without being decoded.
            if (packet_->stream_index == stream_) {
                avcodec_send_packet(decoder_, packet_);
            }
            av_packet_unref(packet_);
        }
    }

private:
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    std::vector<int64_t> pts_;
};

// Appends a comma-separated list of non-negative integers: "10,20" gives 10 and 20, while
// "10,,20", a trailing comma, a sign-only item or "5x" return false.
bool ParseFrames(const char* text, std::vector<int64_t>* out) {
    std::string s(text);
    size_t start = 0;
    while (start <= s.size()) {
        const size_t comma = s.find(',', start);
        const std::string item =
            s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        const long long v = std::strtoll(item.c_str(), &end, 10);
        if (item.empty() || end == nullptr || *end != '\0' || v < 0) {
            return false;
        }
        out->push_back(v);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return !out->empty();
}

} // namespace

// Exits 0 after printing, 1 when a side cannot open the file or reach a frame, 2 on usage errors.
int cmd_seekbench(int argc, char** argv) {
    int mode = 5;
    int rounds = 5;
    int width = 732;
    int height = 411;
    std::vector<int64_t> targets;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(a, "--mode") == 0 && hasValue) {
            // atoi gives 0 for text that is not a number; mode and rounds are range-checked after
            // the loop.
            mode = std::atoi(argv[++i]);
        } else if (std::strcmp(a, "--rounds") == 0 && hasValue) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(a, "--frames") == 0 && hasValue) {
            if (!ParseFrames(argv[++i], &targets)) {
                std::fprintf(stderr, "seekbench: bad frame list '%s'\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(a, "--size") == 0 && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 ||
                height <= 0) {
                std::fprintf(stderr, "seekbench: bad size '%s'\n", argv[i]);
                return 2;
            }
        } else if (a[0] == '-' && a[1] != '\0') {
            std::fprintf(stderr, "seekbench: unknown option '%s'\n%s", a, kUsage);
            return 2;
        } else if (file.empty()) {
            file = a;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (file.empty() || mode < player::ModeSplit || mode > player::ModeFlat || rounds < 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!CanOpenForPlayback("seekbench", file)) {
        return 1;
    }
    FfmpegSeeker ffmpeg;
    if (!ffmpeg.Open(file)) {
        std::fprintf(stderr, "seekbench: FFmpeg cannot decode %s\n", file.c_str());
        return 1;
    }

    // Qt gets only the program name, so the tool's own options are never parsed by QApplication.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    ToolPlayer player(width, height);
    if (!player.Open("seekbench", file, mode)) {
        return 1;
    }
    player::PlayerContext& ctx = player.ctx();
    const player::PlayerOps& ops = player.ops();
    // Lets the opening picture settle before timing; the result of this first wait is not checked.
    player::CPlayerTestWindow::WaitUntil([&] { return ctx.renderer->SeekSettled(); }, 10000);
    // The smaller of the two counts, so every target exists for both the player and FFmpeg.
    const int64_t frames = std::min<int64_t>(ops.GetFrameCount(ctx), ffmpeg.FrameCount());
    if (targets.empty()) {
        // With 1000 frames the default targets are 100, 250, 400, 550, 700 and 900.
        for (const double at : {0.1, 0.25, 0.4, 0.55, 0.7, 0.9}) {
            targets.push_back(static_cast<int64_t>(at * static_cast<double>(frames)));
        }
    }
    // Checked before any timing, so a bad --frames value ends the run without partial figures.
    for (const int64_t t : targets) {
        if (t >= frames) {
            std::fprintf(stderr, "seekbench: frame %lld is past the last frame %lld\n",
                         static_cast<long long>(t), static_cast<long long>(frames - 1));
            return 2;
        }
    }

    // Each round visits the targets in a new order, the two sides taking
    // turns, so that both see the same caches and the same load.
    std::vector<std::vector<double>> playerMs(targets.size());
    std::vector<std::vector<double>> ffmpegMs(targets.size());
    std::vector<size_t> order(targets.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Fixed seed: every run visits the targets in the same sequence of orders.
    std::mt19937 random(7);
    for (int r = 0; r < rounds; ++r) {
        std::shuffle(order.begin(), order.end(), random);
        for (const size_t i : order) {
            const auto t0 = std::chrono::steady_clock::now();
            // Timed from the call until the renderer reports the seek settled, waiting up to the
            // limit of 20000 passed to WaitUntil.
            ops.SeekToFrame(ctx, targets[i]);
            if (!player::CPlayerTestWindow::WaitUntil([&] { return ctx.renderer->SeekSettled(); },
                                                      20000)) {
                std::fprintf(stderr, "seekbench: the picture of frame %lld did not arrive\n",
                             static_cast<long long>(targets[i]));
                return 1;
            }
            playerMs[i].push_back(MsSince(t0));
            // FFmpeg seeks the same target right after the player, so each pair of measurements
            // shares the same moment.
            const double ms = ffmpeg.SeekTo(targets[i]);
            if (ms < 0) {
                std::fprintf(stderr, "seekbench: FFmpeg did not reach frame %lld\n",
                             static_cast<long long>(targets[i]));
                return 1;
            }
            ffmpegMs[i].push_back(ms);
        }
    }

    JsonWriter json(2);
    json.BeginObject();
    json.Key("targets").BeginArray();
    std::vector<double> allPlayer;
    std::vector<double> allFfmpeg;
    for (size_t i = 0; i < targets.size(); ++i) {
        json.BeginObject();
        json.Key("frame").Int(targets[i]);
        json.Key("player_ms").Number(Median(playerMs[i]));
        json.Key("ffmpeg_ms").Number(Median(ffmpegMs[i]));
        json.EndObject();
        allPlayer.insert(allPlayer.end(), playerMs[i].begin(), playerMs[i].end());
        allFfmpeg.insert(allFfmpeg.end(), ffmpegMs[i].begin(), ffmpegMs[i].end());
    }
    json.EndArray();
    double sumPlayer = 0.0;
    double sumFfmpeg = 0.0;
    for (size_t i = 0; i < targets.size(); ++i) {
        sumPlayer += Median(playerMs[i]);
        sumFfmpeg += Median(ffmpegMs[i]);
    }
    // The p50 figures pool every sample of a side, while ratio below uses the per-target medians,
    // so the two can disagree.
    json.Key("player_ms_p50").Number(Median(allPlayer));
    json.Key("ffmpeg_ms_p50").Number(Median(allFfmpeg));
    // The sum of the per-target medians of one side over the other's.
    json.Key("ratio").Number(sumFfmpeg > 0 ? sumPlayer / sumFfmpeg : 0.0);
    // Reported so the player's decoder threads can be set against FFmpeg's own choice in
    // FfmpegSeeker.
    json.Key("decoder_threads").Int(ctx.renderer->DecoderThreads());
    json.EndObject();
    std::printf("%s\n", json.str().c_str());
    // Reached only on success; every earlier return leaves the player open.
    ops.Close(ctx);
    return 0;
}
