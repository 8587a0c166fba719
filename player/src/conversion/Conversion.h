// One run of the upload conversion (see MovieConverter.h): the three stages
// and what they share. Its parts live in ConversionInput.cpp (source, probe
// and decode stage), ConversionEncoder.cpp (the encoder's choice),
// ConversionMux.cpp (the output and the muxing) and ConversionStages.cpp
// (the run, the unwrap and write stages).
#pragma once

#include "ConversionSupport.h"
#include "ScratchFile.h"
#include "player/ConvertOverlay.h"
#include "player/MovieConverter.h"
#include "player/UnwrapMap.h"
#include "player/VideoDecoderSetup.h"

#include <cstdint>
#include <string>
#include <vector>

namespace player::conversion {

class Conversion {
public:
    explicit Conversion(const ConvertRequest& r);

    ~Conversion();

    ConvertResult Run();

private:
    bool OpenSource(std::string* error);

    static std::vector<std::string> EncoderCandidates(const std::string& named);

    bool OpenEncoder(const AVStream* vs, std::string* error);

    bool OpenOutput(std::string* error);

    // Demux and decode: pictures and (when writing) the sound's packets, in
    // file order, into `decoded_`.
    // A stage that ends because the run was stopped or cancelled wakes the
    // others: they may be waiting on a queue it will no longer fill or empty
    // (a cancel flag is only polled, it wakes no one).
    struct WakeOthersOnStop {
        RunState& state;
        ~WakeOthersOnStop() {
            if (state.Stopped()) {
                state.Stop();
            }
        }
    };

    void ReadStage();

    AVFrame* Planar(AVFrame* frame);

    // The overlay of picture `frame`, then the regions and the band.
    void Retouch(const YuvPicture& out, int32_t frame);

    // An empty picture of the panorama's size from `panoramas_`, or null
    // when memory runs out.
    AVFrame* NewPanorama();

    // Unwrap and retouch every picture; packets pass through.
    void UnwrapStage();

    bool WritePacket(AVPacket* packet);

    bool DrainEncoder();

    bool WriteSound(AVPacket* packet);

    void ReportProgress(int written);

    void Pace(const AVFrame* frame);

    void WriteStage();

    const ConvertRequest& req_;
    const bool writing_;
    FrameQueue decoded_;
    FrameQueue finished_;
    RunState state_;

    FormatInput input_;
    VideoDecoderSetup decoder_;
    CodecContext encoder_;
    ScratchFile scratch_;
    AVFormatContext* mux_ = nullptr;
    SwsContext* sws_ = nullptr;
    // The unwrapped pictures' buffers: the encoder copies each picture in,
    // so the few in flight serve the whole run, and their memory is not
    // mapped afresh (and faulted in page by page) for every picture.
    AVBufferPool* panoramas_ = nullptr;
    UnwrapMap map_;
    FrameOverlay overlay_;
    int32_t unwrapped_ = 0; // pictures through the unwrap stage
    std::vector<uint8_t> silence_;
    int video_ = -1;
    int audio_ = -1;
    int videoOut_ = -1;
    int audioOut_ = -1;
    int frameTotal_ = 1;
    bool bt709_ = true;
    bool fullRange_ = false;
    bool complete_ = false;
    bool paceStarted_ = false;
    Clock::time_point paceStart_;
    int64_t pacePts_ = 0;
    ConvertStats stats_;
    Clock::duration decodeBusy_{};
    Clock::duration unwrapBusy_{};
    double unwrapCpu_ = 0;
    Clock::duration encodeBusy_{};
};

} // namespace player::conversion
