/*
 * Produces the bytes of one encoded packet of silence in the sound stream's codec. It opens an
 * encoder with the stream's sample rate, channel layout and, for AAC, profile. It then feeds the
 * encoder frames of silence and copies out a packet from past the encoder's start-up. Every libav
 * object is held by a unique_ptr with a matching deleter, so each early return frees what was
 * made.
 */
#include "player/SilentAudioFrame.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace player {

namespace {

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Turns a libav error code into its message text.
std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

bool MakeSilentAudioFrame(const AVCodecParameters& params, std::vector<uint8_t>* frame,
                          std::string* error) {
    auto fail = [&](const std::string& why) {
        *error = "cannot make a silent audio frame: " + why;
        return false;
    };
    const AVCodec* codec = avcodec_find_encoder(params.codec_id);
    if (codec == nullptr) {
        return fail("no encoder for the sound's codec");
    }
    std::unique_ptr<AVCodecContext, CodecDeleter> ctx(avcodec_alloc_context3(codec));
    if (!ctx) {
        return fail("out of memory");
    }
    // Fills in missing parameters: 48000 Hz and a mono layout.
    ctx->sample_rate = params.sample_rate > 0 ? params.sample_rate : 48000;
    if (params.ch_layout.nb_channels > 0) {
        av_channel_layout_copy(&ctx->ch_layout, &params.ch_layout);
    } else {
        av_channel_layout_default(&ctx->ch_layout, 1);
    }
    // A layout with no known channel order is replaced by the standard layout for its channel
    // count.
    if (params.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_uninit(&ctx->ch_layout);
        av_channel_layout_default(&ctx->ch_layout, params.ch_layout.nb_channels);
    }
    // Uses the encoder's first listed sample format, or planar float when it lists none.
    ctx->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    ctx->bit_rate = 64000;
    // The time base is one sample, so the pts values below count samples.
    ctx->time_base = AVRational{1, ctx->sample_rate};
    if (params.codec_id == AV_CODEC_ID_AAC && params.profile >= 0) {
        ctx->profile = params.profile;
    }
    int rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) {
        return fail(AvText(rc));
    }
    // Uses the encoder's fixed frame size when it has one, and 1024 samples otherwise.
    const int samples = ctx->frame_size > 0 ? ctx->frame_size : 1024;
    std::unique_ptr<AVFrame, FrameDeleter> silence(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!silence || !packet) {
        return fail("out of memory");
    }
    silence->nb_samples = samples;
    silence->format = ctx->sample_fmt;
    silence->sample_rate = ctx->sample_rate;
    av_channel_layout_copy(&silence->ch_layout, &ctx->ch_layout);
    if ((rc = av_frame_get_buffer(silence.get(), 0)) < 0) {
        return fail(AvText(rc));
    }
    av_samples_set_silence(silence->extended_data, 0, samples, ctx->ch_layout.nb_channels,
                           ctx->sample_fmt);
    // The encoder holds back its first frames (priming); feed silence until a
    // frame made of nothing but silence comes out.
    for (int i = 0; i < 8; ++i) {
        // pts advances by one frame each pass: with 1024 samples, 0, 1024, 2048 and so on.
        silence->pts = static_cast<int64_t>(i) * samples;
        if ((rc = avcodec_send_frame(ctx.get(), silence.get())) < 0) {
            return fail(AvText(rc));
        }
        rc = avcodec_receive_packet(ctx.get(), packet.get());
        // EAGAIN means the encoder needs more input before it gives a packet.
        if (rc == AVERROR(EAGAIN)) {
            continue;
        }
        if (rc < 0) {
            return fail(AvText(rc));
        }
        // The first packet out may carry the start-up of the encoder's window
        // over no earlier input; the second is a steady-state frame.
        if (i >= 2 && packet->size > 0) {
            frame->assign(packet->data, packet->data + packet->size);
            return true;
        }
        // Packets that are not kept are released before the next receive reuses the same packet.
        av_packet_unref(packet.get());
    }
    // Eight frames without a usable packet count as failure.
    return fail("the encoder gave no frame");
}

} // namespace player
