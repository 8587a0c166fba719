/*
 * Runs one media session. It opens a file with libavformat, builds a video branch (decoder, mixer
 * and custom presenter) plus an optional audio branch, and moves packets from a demux thread into
 * per-stream queues. Start, Pause, Seek and SetRate take lock_ and steer the presentation clock,
 * the presenter and the audio output together. Each flush or seek draws a fresh serial from
 * NewSerial and gives the same number to the queues, mixer, decoder and audio output. Events go
 * through an event thread. CloseSession stops streaming, waits for the close, joins that thread
 * and frees every object.
 */
#include "player/CPlayer.h"

#include "player/AudioDecoder.h"
#include "player/AudioOutput.h"
#include "player/CMFActivate.h"
#include "player/CVideoWindow.h"
#include "player/D3DPresentEngine.h"
#include "player/EVRCustomPresenter.h"
#include "player/PacketQueue.h"
#include "player/PlayerMessages.h"
#include "player/VideoDecoder.h"
#include "player/VideoMixer.h"

#include <chrono>
#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

namespace player {

namespace {
// Media times here are in 100-ns units, and kHns is their time base for rescaling.
constexpr AVRational kHns{1, 10000000};
// Debug line of a failing media call: source file and line.
void Trace(const char* file, int line) {
    std::fprintf(stderr, "%s %d\n", file, line);
}
#define PLAYER_TRACE() Trace("CPlayer.cpp", __LINE__)
} // namespace

CPlayer::CPlayer(CVideoWindow* window)
    : window_(window), clock_(std::make_unique<PresentationClock>()) {}

CPlayer::~CPlayer() {
    CloseSession();
}

void CPlayer::SetTimeSource(PresentationClock::TimeSource source) {
    // BuildTopology and StartStreaming hand out raw pointers to whichever clock is current at that
    // moment.
    clock_ = std::make_unique<PresentationClock>(std::move(source));
}

// ---------------------------------------------------------------------------
// Opening and the topology.

HResult CPlayer::OpenFile(const std::string& path, ViewState* ownerViewState) {
    // The earlier session is closed first. The event queue and close flag are reset before the
    // event thread starts, so it begins from a clear state.
    CloseSession();
    ownerViewState_ = ownerViewState;
    {
        std::lock_guard lock(eventLock_);
        events_.clear();
        stopEvents_ = false;
    }
    {
        std::lock_guard lock(closeLock_);
        closed_ = false;
    }
    // The event thread runs before the file is opened, and every failure below goes through
    // CloseSession, which joins it.
    eventThread_ = std::thread([this] { EventThread(); });
    state_ = StateReady;

    if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) {
        PLAYER_TRACE();
        CloseSession();
        return kFail;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) {
        PLAYER_TRACE();
        CloseSession();
        return kFail;
    }
    const HResult hr = BuildTopology();
    if (!Succeeded(hr)) {
        PLAYER_TRACE();
        CloseSession();
        return hr;
    }
    state_ = StateOpenPending;
    // The topology is set: a missing sound branch is reported as its failure.
    QueueEvent(EvTopologySet, audioError_.empty() ? kOk : kFail);
    return kOk;
}

HResult CPlayer::BuildTopology() {
    // Without a video stream the open fails.
    videoIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex_ < 0) {
        return kFail;
    }
    // Every stream is discarded first. The video stream, and later a working audio stream, are
    // re-enabled, so the demuxer returns packets only for streams that have a branch.
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        format_->streams[i]->discard = AVDISCARD_ALL; // other streams: no branch
    }
    AVStream* vs = format_->streams[videoIndex_];
    vs->discard = AVDISCARD_DEFAULT;
    // Example: a container duration of 90 s, which is 90,000,000 in AV_TIME_BASE, becomes
    // 900,000,000.
    if (format_->duration > 0) {
        duration_ = av_rescale_q(format_->duration, AV_TIME_BASE_Q, kHns);
    } else if (vs->duration > 0) {
        duration_ = av_rescale_q(vs->duration, vs->time_base, kHns);
    }

    std::string error;
    videoDecoder_ = std::make_unique<VideoDecoder>();
    if (!videoDecoder_->Open(vs, hardware_, &error)) {
        std::fprintf(stderr, "CPlayer: %s\n", error.c_str());
        return kFail;
    }
    videoFormat_ = videoDecoder_->Format();
    mixer_ = std::make_unique<VideoMixer>();
    mixer_->SetFormat(videoFormat_);
    videoQueue_ = std::make_unique<PacketQueue>(64);
    audioQueue_ = std::make_unique<PacketQueue>(512);

    // The video branch: the presenter, created through the activation object
    // with the frame size and the owner's view state.
    activate_ = std::make_unique<CMFActivate>(window_, videoFormat_.width, videoFormat_.height,
                                              ownerViewState_);
    EVRCustomPresenter* presenter = activate_->ActivateObject();
    presenter->eventSink = [this](int event, int64_t param) { OnPresenterEvent(event, param); };
    if (!Succeeded(presenter->InitServicePointers(mixer_.get(), clock_.get())) ||
        !Succeeded(presenter->SetMediaType(videoFormat_))) {
        return kFail;
    }
    // The interval is 2 only when presentRate_ is 2 and 1 for any other value; SetPresentRate
    // applies the same rule.
    Engine()->SetPresentInterval(presentRate_ == 2 ? 2 : 1);
    // The mixer reports new input and end of stream straight to the presenter's message handler.
    mixer_->inputNotify = [presenter] {
        presenter->ProcessMessage(EVRCustomPresenter::MsgProcessInputNotify);
    };
    mixer_->endOfStream = [presenter] {
        presenter->ProcessMessage(EVRCustomPresenter::MsgEndOfStream);
    };

    // The audio branch, unless disabled.
    audioError_.clear();
    // A failed audio branch never fails the open. The branch is dropped and audioError_ holds the
    // reason, defaulting to no audio.
    if (!audioDisabled_) {
        if (!BuildAudioBranch(&audioError_)) {
            DropAudioBranch();
            if (audioError_.empty()) {
                audioError_ = "no audio";
            }
        }
    }
    return kOk;
}

bool CPlayer::BuildAudioBranch(std::string* error) {
    // The video stream is passed as the related stream, so libavformat prefers audio that goes
    // with it.
    audioIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
    if (audioIndex_ < 0) {
        audioIndex_ = -1;
        error->clear();
        return true; // a movie without sound: nothing to connect
    }
    if (!audioAllowed_) {
        *error = "no sound device";
        return false;
    }
    AVStream* as = format_->streams[audioIndex_];
    audioDecoder_ = std::make_unique<AudioDecoder>();
    if (!audioDecoder_->Open(as, error)) {
        return false;
    }
    audioOutput_ = std::make_unique<AudioOutput>();
    if (!audioOutput_->Open(audioDecoder_->SampleRate(), audioDecoder_->Channels(), error)) {
        return false;
    }
    // The audio stream is re-enabled only once both the decoder and the output have opened.
    as->discard = AVDISCARD_DEFAULT;
    AudioOutput* out = audioOutput_.get();
    // From here on the clock can follow the position the audio output reports as heard.
    clock_->SetAudioPosition([out](int64_t* t) { return out->Position(t); });
    return true;
}

void CPlayer::DropAudioBranch() {
    clock_->SetAudioPosition(nullptr);
    // The stream is discarded again, so a dropped branch receives no packets.
    if (audioIndex_ >= 0 && format_ != nullptr) {
        format_->streams[audioIndex_]->discard = AVDISCARD_ALL;
    }
    audioDecoder_.reset();
    audioOutput_.reset();
    audioIndex_ = -1;
}

bool CPlayer::HasAudioBranch() const {
    return audioOutput_ != nullptr;
}

bool CPlayer::UsesHardware() const {
    return videoDecoder_ && videoDecoder_->UsesHardware();
}

EVRCustomPresenter* CPlayer::Presenter() const {
    return activate_ ? activate_->Presenter() : nullptr;
}

D3DPresentEngine* CPlayer::Engine() const {
    return activate_ ? activate_->Engine() : nullptr;
}

bool CPlayer::HasDisplayControl() const {
    return displayReady_.load();
}

// ---------------------------------------------------------------------------
// Streaming threads.

int CPlayer::NewSerial() {
    // Pre-increment on an atomic gives each concurrent caller its own value.
    return ++serial_;
}

void CPlayer::StartStreaming() {
    // Every stage is flushed to a new serial, and a seek to 0 is queued before the demux thread
    // starts, so its first pass seeks to the start with that serial.
    const int s = NewSerial();
    videoQueue_->Flush(s);
    audioQueue_->Flush(s);
    mixer_->Flush(s);
    seekWaitSerial_ = s;
    seekTime_ = 0;
    videoDecoder_->SetTarget(s, 0);
    {
        std::lock_guard lock(seekLock_);
        seekPending_ = true;
        seekTarget_ = 0;
        seekSerial_ = s;
    }
    // The origin is the container's start time, or 0 when unknown, rescaled into each stream's own
    // time base for its decoder.
    const int64_t origin = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
    AVStream* vs = format_->streams[videoIndex_];
    videoDecoder_->Start(videoQueue_.get(), mixer_.get(), clock_.get(),
                         av_rescale_q(origin, AV_TIME_BASE_Q, vs->time_base));
    if (audioDecoder_) {
        AVStream* as = format_->streams[audioIndex_];
        audioOutput_->Flush(s);
        audioDecoder_->Start(audioQueue_.get(), audioOutput_.get(), clock_.get(),
                             av_rescale_q(origin, AV_TIME_BASE_Q, as->time_base));
    }
    stopDemux_ = false;
    demux_ = std::thread([this] { DemuxThread(); });
}

void CPlayer::StopStreaming() {
    {
        std::lock_guard lock(seekLock_);
        // stopDemux_ is set under seekLock_ and the demux thread is woken in case it waits for a
        // seek. The stages are aborted before the join, since the demux thread may be blocked
        // putting into one of them.
        stopDemux_ = true;
    }
    seekCv_.notify_all();
    if (videoQueue_) {
        videoQueue_->Abort();
    }
    if (audioQueue_) {
        audioQueue_->Abort();
    }
    if (mixer_) {
        mixer_->Abort();
    }
    if (audioOutput_) {
        audioOutput_->Abort();
    }
    if (demux_.joinable()) {
        demux_.join();
    }
    if (videoDecoder_) {
        videoDecoder_->Stop();
    }
    if (audioDecoder_) {
        audioDecoder_->Stop();
    }
}

void CPlayer::DemuxThread() {
    AVPacket* packet = av_packet_alloc();
    int serial = 0;
    bool eof = false;
    AVStream* vs = format_->streams[videoIndex_];
    while (!stopDemux_) {
        {
            std::lock_guard lock(seekLock_);
            if (seekPending_) {
                seekPending_ = false;
                serial = seekSerial_;
                const int64_t origin =
                    format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
                // seekTarget_ counts 100-ns units from the movie start, so the stream origin is
                // added back. Example with a 1/90000 time base and origin 0: a target of
                // 10,000,000 becomes 90000.
                const int64_t ts = av_rescale_q(seekTarget_, kHns, vs->time_base) +
                                   av_rescale_q(origin, AV_TIME_BASE_Q, vs->time_base);
                // The seek goes to the keyframe at or before the target; if it fails, timestamp 0
                // is tried instead.
                if (av_seek_frame(format_, videoIndex_, ts, AVSEEK_FLAG_BACKWARD) < 0) {
                    av_seek_frame(format_, videoIndex_, 0, AVSEEK_FLAG_BACKWARD);
                }
                eof = false;
            }
        }
        if (eof) {
            // Nothing to read until a seek: wait for it, not for a poll.
            std::unique_lock lock(seekLock_);
            seekCv_.wait(lock, [&] { return seekPending_ || stopDemux_; });
            continue;
        }
        const int r = av_read_frame(format_, packet);
        if (r < 0) {
            // At end of file or on a read error, both queues get an end marker with the current
            // serial, and the thread then sleeps until a seek.
            videoQueue_->PutEnd(serial);
            audioQueue_->PutEnd(serial);
            eof = true;
            continue;
        }
        if (packet->stream_index == videoIndex_) {
            videoQueue_->Put(packet, serial);
        } else if (packet->stream_index == audioIndex_ && audioDecoder_) {
            audioQueue_->Put(packet, serial);
        }
        // One packet is reused for every read, so it is unreferenced after each one.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

// ---------------------------------------------------------------------------
// Session control.

HResult CPlayer::Start() {
    std::lock_guard lock(lock_);
    const State s = state_;
    // Start is allowed only from paused or stopped.
    if (s != StatePaused && s != StateStopped) {
        return kInvalidRequest;
    }
    if (format_ == nullptr || Presenter() == nullptr) {
        return kUnexpected;
    }
    if (ended_) {
        // Started again after the end: from the beginning.
        return StartAt(0, true);
    }
    // Playback resumes from the current position, and audio plays only at rate 1.
    EVRCustomPresenter* presenter = Presenter();
    presenter->SetPullOnFree(true);
    clock_->Start();
    presenter->OnClockStart(EVRCustomPresenter::kPositionCurrent);
    if (audioOutput_) {
        audioOutput_->SetPlaying(rate_ == 1.0f);
    }
    state_ = StateStarted;
    return kOk;
}

HResult CPlayer::StartAt(int64_t position, bool pullOnFree) {
    std::lock_guard lock(lock_);
    const HResult hr = MoveTo(position, pullOnFree);
    if (!Succeeded(hr)) {
        return hr;
    }
    // A negative position starts at 0, just as MoveTo clamps it.
    Presenter()->OnClockStart(position < 0 ? 0 : position);
    clock_->Start();
    if (audioOutput_) {
        audioOutput_->SetPlaying(rate_ == 1.0f);
    }
    state_ = StateStarted;
    return kOk;
}

HResult CPlayer::MoveTo(int64_t position, bool pullOnFree) {
    // Callers hold lock_. MoveTo resets the end state, tags the target with a new serial on every
    // stage, silences the audio and freezes the clock at the target, then hands the target to the
    // demux thread.
    if (format_ == nullptr || Presenter() == nullptr) {
        return kUnexpected;
    }
    EVRCustomPresenter* presenter = Presenter();
    if (position < 0) {
        position = 0;
    }
    const int s = NewSerial();
    ended_ = false;
    endAt_ = -1;
    videoDecoder_->SetTarget(s, position);
    videoQueue_->Flush(s);
    audioQueue_->Flush(s);
    mixer_->Flush(s);
    if (audioOutput_) {
        audioOutput_->SetPlaying(false);
        audioOutput_->Flush(s);
    }
    clock_->Pause();
    clock_->SetTime(position);
    {
        std::lock_guard seek(seekLock_);
        seekPending_ = true;
        seekTarget_ = position;
        seekSerial_ = s;
    }
    seekCv_.notify_all();
    // SeekSettled uses seekWaitSerial_ to tell when the engine has shown a frame of this serial.
    seekWaitSerial_ = s;
    seekTime_ = position;
    presenter->SetPullOnFree(pullOnFree);
    // What the presenter holds belongs to the old position.
    presenter->ProcessMessage(EVRCustomPresenter::MsgFlush);
    return kOk;
}

HResult CPlayer::Pause() {
    std::lock_guard lock(lock_);
    if (state_ != StateStarted) {
        return kInvalidRequest;
    }
    clock_->Pause();
    if (Presenter() != nullptr) {
        Presenter()->OnClockPause();
    }
    if (audioOutput_) {
        audioOutput_->SetPlaying(false);
    }
    state_ = StatePaused;
    QueueEvent(EvSessionPaused, kOk);
    return kOk;
}

HResult CPlayer::Seek(int64_t position) {
    std::lock_guard lock(lock_);
    const State s = state_;
    // A seek is allowed from started, paused or stopped, and the session always ends up paused.
    if (s != StateStarted && s != StatePaused && s != StateStopped) {
        return kInvalidRequest;
    }
    const HResult hr = MoveTo(position, true);
    if (!Succeeded(hr)) {
        return hr;
    }
    // Started and paused in one step, the clock standing still: a seek shows
    // the picture of its own position, never the one after it, however long
    // this thread is held up on a loaded machine.
    Presenter()->OnClockStartPaused(position < 0 ? 0 : position);
    state_ = StatePaused;
    QueueEvent(EvSessionPaused, kOk);
    Repaint();
    return kOk;
}

HResult CPlayer::Repaint() {
    std::lock_guard lock(lock_);
    EVRCustomPresenter* presenter = Presenter();
    // Until the display is ready there is nothing to draw, and that case still reports success.
    if (presenter == nullptr || !displayReady_) {
        return kOk;
    }
    presenter->RepaintVideo();
    if (presentRate_ == 2) {
        presenter->RepaintVideo();
    }
    return kOk;
}

bool CPlayer::SeekSettled() const {
    const int want = seekWaitSerial_.load();
    D3DPresentEngine* engine = Engine();
    // With no seek awaited (-1 after CloseSession) or no engine, the seek counts as settled.
    // Otherwise the engine must have presented this serial and hold nothing pending.
    if (want < 0 || engine == nullptr) {
        return true;
    }
    return engine->LastPresentedSerial() == want && !engine->HasPending();
}

HResult CPlayer::SetRate(float rate, bool thin) {
    std::lock_guard lock(lock_);
    if (Presenter() == nullptr) {
        return kUnexpected;
    }
    float nearest = rate;
    // An unsupported rate is replaced by the presenter's nearest supported one.
    if (!Succeeded(Presenter()->IsRateSupported(thin, rate, &nearest))) {
        rate = nearest;
    }
    rate_ = rate;
    thin_ = thin;
    clock_->SetRate(rate);
    Presenter()->OnClockSetRate(rate);
    // Thinning applies only above 2x and only when asked for; fast-forward applies from 2x up.
    videoDecoder_->SetThinning(thin && rate > 2.0f);
    videoDecoder_->SetFastForward(rate >= 2.0f);
    if (audioDecoder_) {
        // Sound only at normal speed; the clock then runs on the system time.
        const bool audible = rate == 1.0f;
        audioDecoder_->SetAudible(audible);
        if (!audible) {
            audioOutput_->SetPlaying(false);
            // Sound already queued is discarded under the current serial.
            audioOutput_->Flush(serial_.load());
        } else {
            audioOutput_->SetPlaying(state_ == StateStarted);
        }
    }
    return kOk;
}

float CPlayer::Rate() const {
    return rate_;
}

HResult CPlayer::SetVolume(int volume) {
    std::lock_guard lock(lock_);
    // The volume is clamped to 0..65535 and applied as a fraction; for example, 32768 gives about
    // 0.5.
    volume_ = volume < 0 ? 0 : (volume > 65535 ? 65535 : volume);
    ApplyVolume();
    return kOk;
}

void CPlayer::ApplyVolume() {
    if (audioOutput_) {
        audioOutput_->SetVolume(volume_ / 65535.0);
    }
}

void CPlayer::SetPresentRate(int rate) {
    std::lock_guard lock(lock_);
    presentRate_ = rate;
    if (Engine() != nullptr) {
        Engine()->SetPresentInterval(rate == 2 ? 2 : 1);
    }
}

HResult CPlayer::CloseSession() {
    // The call returns at once when already closed with nothing open, so repeated calls and the
    // destructor do no work.
    if (state_ == StateClosed && !eventThread_.joinable() && format_ == nullptr) {
        return kOk;
    }
    if (state_ == StateStarted) {
        // Pause takes lock_ itself, so it is called before this function holds that lock.
        Pause();
    }
    state_ = StateClosing;
    {
        std::lock_guard lock(lock_);
        // Streaming stops under lock_, so no state call can run at the same time.
        StopStreaming();
    }
    // Ask the session to close and wait for it, at most 5 s.
    QueueEvent(EvSessionClosed, kOk);
    {
        std::unique_lock lock(closeLock_);
        // The wait ends when closed_ turns true or after 5 s, whichever comes first.
        closeCv_.wait_for(lock, std::chrono::milliseconds(5000), [&] { return closed_; });
    }
    {
        std::lock_guard lock(eventLock_);
        stopEvents_ = true;
        eventCv_.notify_all();
    }
    if (eventThread_.joinable()) {
        eventThread_.join();
    }
    std::lock_guard lock(lock_);
    displayReady_ = false;
    hasClock_ = false;
    if (activate_) {
        if (ownerViewState_ != nullptr) {
            // The view state is copied into the owner's record before the presenter is shut down.
            activate_->SaveViewState(*ownerViewState_);
        }
        activate_->ShutdownObject();
    }
    activate_.reset();
    videoDecoder_.reset();
    audioDecoder_.reset();
    audioOutput_.reset();
    mixer_.reset();
    videoQueue_.reset();
    audioQueue_.reset();
    // The clock outlives the session, so its link to the freed audio output is cleared.
    clock_->SetAudioPosition(nullptr);
    avformat_close_input(&format_);
    videoIndex_ = audioIndex_ = -1;
    ended_ = false;
    seekWaitSerial_ = -1;
    state_ = StateClosed;
    return kOk;
}

std::vector<double> CPlayer::DecodeTimes() const {
    // Between sessions there is no decoder, and the result is empty.
    return videoDecoder_ ? videoDecoder_->DecodeTimes() : std::vector<double>{};
}

int CPlayer::DecoderThreads() const {
    return videoDecoder_ ? videoDecoder_->ThreadCount() : 0;
}

int64_t CPlayer::Thinned() const {
    return videoDecoder_ ? videoDecoder_->Thinned() : 0;
}

} // namespace player
