/*
 * Builds the MP4 output and writes packets into it. OpenOutput creates the scratch file, the MP4
 * writer, the H.264 encoder and the output streams, then writes the header. The write stage then
 * uses WritePacket, DrainEncoder and WriteSound, and finishes the file itself. Every write failure
 * prefers the scratch file's own error text over FFmpeg's.
 */
#include "Conversion.h"
#include "player/SilentAudioFrame.h"

#include <cstring>

namespace player::conversion {

bool Conversion::OpenOutput(std::string* error) {
    if (!scratch_.Create(req_.outputPath, error)) {
        return false;
    }
    int rc = avformat_alloc_output_context2(&mux_, nullptr, "mp4", nullptr);
    if (rc < 0 || mux_ == nullptr) {
        *error = "cannot make an MP4 writer: " + AvText(rc);
        return false;
    }
    mux_->pb = scratch_.io();
    const AVStream* vs = input_.ctx->streams[video_];
    // The writer must exist before OpenEncoder runs, because OpenEncoder reads the writer's format
    // flags to decide on a global header.
    if (!OpenEncoder(vs, error)) {
        return false;
    }
    AVStream* vout = avformat_new_stream(mux_, nullptr);
    if (vout == nullptr || avcodec_parameters_from_context(vout->codecpar, encoder_.ctx) < 0) {
        *error = "out of memory";
        return false;
    }
    vout->time_base = encoder_.ctx->time_base;
    vout->sample_aspect_ratio = encoder_.ctx->sample_aspect_ratio;
    vout->avg_frame_rate = encoder_.ctx->framerate;
    videoOut_ = vout->index;
    if (audio_ >= 0) {
        const AVStream* as = input_.ctx->streams[audio_];
        AVStream* aout = avformat_new_stream(mux_, nullptr);
        if (aout == nullptr || avcodec_parameters_copy(aout->codecpar, as->codecpar) < 0) {
            *error = "out of memory";
            return false;
        }
        // A zero tag lets the MP4 writer choose its own tag instead of keeping the source
        // container's.
        aout->codecpar->codec_tag = 0;
        aout->time_base = as->time_base;
        audioOut_ = aout->index;
        // With sound removed, the audio stream is kept, but WriteSound replaces every packet's
        // payload with this one silent frame.
        if (req_.removeSound && !MakeSilentAudioFrame(*as->codecpar, &silence_, error)) {
            return false;
        }
    }
    if ((rc = avformat_write_header(mux_, nullptr)) < 0) {
        *error = scratch_.writeError().empty() ? "cannot write the output: " + AvText(rc)
                                               : scratch_.writeError();
        return false;
    }
    return true;
}

bool Conversion::WritePacket(AVPacket* packet) {
    // The writer takes over the packet's reference, so DrainEncoder can reuse the same packet for
    // the next receive.
    const int rc = av_interleaved_write_frame(mux_, packet);
    if (rc < 0) {
        state_.Fail(scratch_.writeError().empty() ? "cannot write the output: " + AvText(rc)
                                                  : scratch_.writeError());
        return false;
    }
    return true;
}

bool Conversion::DrainEncoder() {
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    while (ok) {
        const int rc = avcodec_receive_packet(encoder_.ctx, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            break;
        }
        if (rc < 0) {
            state_.Fail("cannot encode the video: " + AvText(rc));
            ok = false;
            break;
        }
        // Timestamps move from the encoder's time base to the stream's, which writing the header
        // may have changed.
        av_packet_rescale_ts(packet, encoder_.ctx->time_base, mux_->streams[videoOut_]->time_base);
        packet->stream_index = videoOut_;
        ok = WritePacket(packet);
    }
    av_packet_free(&packet);
    return ok;
}

bool Conversion::WriteSound(AVPacket* packet) {
    const AVStream* in = input_.ctx->streams[audio_];
    if (!silence_.empty()) {
        AVPacket* quiet = av_packet_alloc();
        // The silent payload keeps the source packet's timestamps, flags and duration; only its
        // data changes.
        if (quiet == nullptr || av_new_packet(quiet, static_cast<int>(silence_.size())) < 0) {
            av_packet_free(&quiet);
            state_.Fail("out of memory");
            return false;
        }
        std::memcpy(quiet->data, silence_.data(), silence_.size());
        av_packet_copy_props(quiet, packet);
        quiet->duration = packet->duration;
        av_packet_unref(packet);
        av_packet_move_ref(packet, quiet);
        av_packet_free(&quiet);
    }
    av_packet_rescale_ts(packet, in->time_base, mux_->streams[audioOut_]->time_base);
    packet->stream_index = audioOut_;
    // The source file's byte position means nothing in the output, so it is cleared.
    packet->pos = -1;
    return WritePacket(packet);
}

} // namespace player::conversion
