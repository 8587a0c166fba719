/*
 * Presents video samples: the mixer fills samples drawn from a two-sample pool, and each is then
 * presented by the engine at once, scheduled against the presentation clock, or held for frame
 * stepping. Clock callbacks change renderState_ and flush or start steps, while input
 * notifications and repaints drive ProcessOutputLoop, which pulls from the mixer until a pass
 * fails or there is nothing to do. Samples come back through the scheduler's release callback or
 * the engine's sampleFree; the latter completes a frame step, may pull the next picture, and
 * rechecks end of stream. Public methods take lock_ (IsRateSupported through GetFastestRate); the
 * private helpers run with it held.
 */
#include "player/EVRCustomPresenter.h"

#include "player/D3DPresentEngine.h"
#include "player/PresentationClock.h"
#include "player/VideoMixer.h"

#include <cfloat>
#include <cmath>
#include <numeric>

namespace player {

// The scheduler hands samples back through ReturnToPool, while the engine's sampleFree goes
// through OnSampleFree, which also drives stepping and output.
EVRCustomPresenter::EVRCustomPresenter(D3DPresentEngine* engine) : engine_(engine) {
    scheduler_.SetCallback(engine_);
    scheduler_.releaseSample = [this](VideoSample* s) { ReturnToPool(s); };
    engine_->sampleFree = [this](VideoSample* s) { OnSampleFree(s); };
}

// Clearing sampleFree keeps the engine from calling into this object once it is gone.
EVRCustomPresenter::~EVRCustomPresenter() {
    ReleaseServicePointers();
    engine_->sampleFree = nullptr;
}

HResult EVRCustomPresenter::InitServicePointers(VideoMixer* mixer, const PresentationClock* clock) {
    std::lock_guard lock(lock_);
    if (IsActive()) {
        return kInvalidRequest;
    }
    if (mixer == nullptr) {
        return kNotInitialized; // the mixer is required
    }
    mixer_ = mixer;
    clock_ = clock; // optional
    // Leaves RenderShutdown, so the clock callbacks work again.
    renderState_ = RenderStopped;
    return kOk;
}

HResult EVRCustomPresenter::ReleaseServicePointers() {
    {
        std::lock_guard lock(lock_);
        // A second call finds RenderShutdown and returns at once.
        if (renderState_ == RenderShutdown) {
            return kOk;
        }
        renderState_ = RenderShutdown;
    }
    // Shutdown is set first, so calls arriving meanwhile return kShutdown; lock_ is not held here
    // because OnSampleFree, which the engine calls back into, takes it.
    scheduler_.StopScheduler();
    std::lock_guard lock(lock_);
    Flush();
    ReleaseResources();
    mixer_ = nullptr;
    clock_ = nullptr;
    return kOk;
}

HResult EVRCustomPresenter::OnClockStart(int64_t startOffset) {
    std::lock_guard lock(lock_);
    return StartAt(startOffset, RenderStarted);
}

HResult EVRCustomPresenter::OnClockStartPaused(int64_t startOffset) {
    std::lock_guard lock(lock_);
    return StartAt(startOffset, RenderPaused);
}

// renderState_ reads RenderStarted while flushing or stepping, so Flush does not redraw the
// stopped picture and a stepped sample goes to the scheduler rather than straight to the engine;
// the requested state is set afterwards.
HResult EVRCustomPresenter::StartAt(int64_t startOffset, RenderState state) {
    if (renderState_ == RenderShutdown) {
        return kShutdown;
    }
    const bool wasActive = IsActive();
    renderState_ = RenderStarted;
    if (wasActive && startOffset != kPositionCurrent) {
        Flush(); // a seek: what is queued belongs to the old position
    } else {
        // A start from stopped, or at the current position, picks up a step that MsgStep queued
        // while not started.
        StartFrameStep();
    }
    renderState_ = state;
    // With pull-on-free, starting pulls output at once instead of waiting for a sample to come
    // back through OnSampleFree.
    if (pullOnFree_ == 1) {
        TriggerOutput();
    }
    return kOk;
}

HResult EVRCustomPresenter::OnClockRestart() {
    std::lock_guard lock(lock_);
    if (renderState_ == RenderShutdown) {
        return kShutdown;
    }
    renderState_ = RenderStarted;
    StartFrameStep();
    TriggerOutput();
    return kOk;
}

HResult EVRCustomPresenter::OnClockStop() {
    std::lock_guard lock(lock_);
    if (renderState_ == RenderShutdown) {
        return kShutdown;
    }
    if (renderState_ != RenderStopped) {
        renderState_ = RenderStopped;
        // renderState_ is already RenderStopped here, so Flush makes the engine redraw what it
        // shows.
        Flush();
        if (stepState_ != StepNone) {
            CancelFrameStep();
        }
    }
    return kOk;
}

HResult EVRCustomPresenter::OnClockPause() {
    std::lock_guard lock(lock_);
    if (renderState_ == RenderShutdown) {
        return kShutdown;
    }
    renderState_ = RenderPaused;
    return kOk;
}

HResult EVRCustomPresenter::OnClockSetRate(float rate) {
    std::lock_guard lock(lock_);
    if (renderState_ == RenderShutdown) {
        return kShutdown;
    }
    // Leaving rate zero ends any frame step: queued step samples return to the pool and a step in
    // progress is reported cancelled.
    if (rate_ == 0.0f && rate != 0.0f) {
        CancelFrameStep();
        stepQueue_.clear();
    }
    rate_ = rate;
    scheduler_.SetClockRate(rate);
    return kOk;
}

HResult EVRCustomPresenter::ProcessMessage(Message message, int64_t param) {
    std::lock_guard lock(lock_);
    if (renderState_ == RenderShutdown) {
        return kShutdown;
    }
    switch (message) {
    case MsgFlush:
        return Flush();
    case MsgInvalidateMediaType:
        return hasMediaType_ ? SetMediaType(format_) : kOk;
    case MsgProcessInputNotify:
        return ProcessInputNotify();
    case MsgBeginStreaming:
        // Clearing completeSent_ lets a later end of stream be reported again.
        completeSent_ = false;
        return scheduler_.IsRunning() ? kOk : scheduler_.StartScheduler(clock_);
    case MsgEndStreaming:
        return scheduler_.StopScheduler();
    case MsgEndOfStream:
        endStreaming_ = true;
        CheckEndOfStream();
        return kOk;
    case MsgStep:
        // Steps add up: two MsgStep of 1 before a start step two frames. Outside RenderStarted the
        // step waits in StepWaitingStart until StartAt or OnClockRestart calls StartFrameStep.
        stepsRemaining_ += static_cast<int>(param);
        stepState_ = StepWaitingStart;
        if (renderState_ == RenderStarted) {
            return StartFrameStep();
        }
        return kOk;
    case MsgCancelStep:
        return CancelFrameStep();
    }
    return kInvalidArg;
}

HResult EVRCustomPresenter::SetMediaType(const VideoFormat& format) {
    std::lock_guard lock(lock_);
    if (renderState_ == RenderShutdown) {
        return kShutdown;
    }
    // Checked before anything is released, so a bad format keeps the current samples.
    if (format.width <= 0 || format.height <= 0) {
        return kInvalidArg;
    }
    ReleaseResources();
    format_ = format;
    std::vector<std::unique_ptr<VideoSample>> samples = engine_->CreateVideoSamples(format_);
    // Resources are already released here, so any count but two leaves the presenter without a
    // media type.
    if (samples.size() != 2) {
        return kNotInitialized;
    }
    // A new token tells this pool's samples from those created earlier.
    ++token_;
    for (auto& s : samples) {
        s->token = token_;
    }
    const HResult hr = pool_.Initialize(std::move(samples));
    if (!Succeeded(hr)) {
        return hr;
    }
    scheduler_.SetFrameRate(format_.frameRateNum, format_.frameRateDen);
    hasMediaType_ = true;
    return kOk;
}

bool EVRCustomPresenter::HasMediaType() const {
    std::lock_guard lock(lock_);
    return hasMediaType_;
}

void EVRCustomPresenter::ReleaseResources() {
    // Samples out in the engine carry the old token and are dropped on return.
    ++token_;
    // lastDelivered_ points into the pool being cleared.
    lastDelivered_ = nullptr;
    pool_.Clear();
    engine_->ReleaseResources();
    hasMediaType_ = false;
}

HResult EVRCustomPresenter::ProcessInputNotify() {
    if (!hasMediaType_) {
        return kTypeNotSet;
    }
    // sampleNotify_ keeps ProcessOutputLoop pulling until the mixer answers kNeedMoreInput.
    sampleNotify_ = true;
    TriggerOutput();
    return kOk;
}

void EVRCustomPresenter::TriggerOutput() {
    // One trigger lets exactly one picture through while the scheduler runs.
    passOne_ = 1;
    hold_ = 0;
    ProcessOutputLoop();
}

// Loops while each pass returns kOk and either input was notified or a repaint asked for; any
// other result, kNoSampleAvailable included, ends it. End of stream is checked after the pulled
// samples are on their way.
void EVRCustomPresenter::ProcessOutputLoop() {
    HResult hr = kOk;
    while (hr == kOk) {
        if (!sampleNotify_ && !repaint_) {
            break;
        }
        hr = ProcessOutput();
    }
    CheckEndOfStream();
}

HResult EVRCustomPresenter::ProcessOutput() {
    // While not started, one picture still passes until prerolled_ is set, and a repaint always
    // passes; Flush clears prerolled_, so after a seek the new position's frame is drawn even when
    // paused.
    if (renderState_ != RenderStarted && !repaint_ && prerolled_) {
        return kNoSampleAvailable;
    }
    if (mixer_ == nullptr) {
        return kInvalidRequest;
    }
    VideoSample* sample = nullptr;
    // With both pool samples out, only a repaint goes on, and only if a delivered picture exists
    // to draw again.
    HResult hr = pool_.GetSample(&sample);
    if (hr == kNoSampleAvailable) {
        if (!repaint_ || lastDelivered_ == nullptr) {
            return kNoSampleAvailable;
        }
        sample = nullptr; // repaint from the last delivered picture below
    } else if (!Succeeded(hr)) {
        return hr;
    }
    // repaint_ is read once and cleared below, so the loop stops after this pass unless input is
    // still notified.
    const bool repaint = repaint_;
    if (sample == nullptr) {
        // No free sample: show the last delivered picture again.
        repaint_ = false;
        return engine_->PresentSample(nullptr, false);
    }
    if (repaint) {
        repaint_ = false;
    }
    // Second pass after a trigger with the scheduler running: hold_ was set on the first, so the
    // sample goes back and kFail ends the loop. Without a running scheduler hold_ stays zero and
    // samples are pulled while the pool lasts.
    if (hold_ == 1 && !repaint) {
        ReturnToPool(sample);
        return kFail;
    }
    lastDelivered_ = sample;
    if (passOne_ == 1 && scheduler_.IsRunning()) {
        passOne_ = 0;
        hold_ = 1;
    }
    const int64_t before = clock_ != nullptr ? clock_->GetTime() : 0;
    hr = mixer_->ProcessOutput(sample, repaint);
    if (!Succeeded(hr)) {
        ReturnToPool(sample);
        // lastDelivered_ was set to this sample above and is dropped with it, so a repaint never
        // draws an unfilled sample.
        if (lastDelivered_ == sample) {
            lastDelivered_ = nullptr;
        }
        // kTypeNotSet renegotiates with the stored format; kStreamChange releases everything, so a
        // new SetMediaType must come before output resumes; kNeedMoreInput clears sampleNotify_,
        // so the loop waits for the next notification.
        if (hr == kTypeNotSet) {
            SetMediaType(format_);
        } else if (hr == kStreamChange) {
            ReleaseResources();
        } else if (hr == kNeedMoreInput) {
            sampleNotify_ = false;
            if (repaint) {
                // Nothing decoded yet at this position: redraw what is shown.
                engine_->PresentSample(nullptr, false);
            }
        }
        return hr;
    }
    if (repaint) {
        // A repainted picture stands for the one last presented, so it takes the scheduler's last
        // presentation time and frame duration.
        sample->time = scheduler_.LastPresentationTime();
        sample->duration = scheduler_.FrameDuration();
    } else if (clock_ != nullptr && eventSink) {
        eventSink(kEventProcessingLatency, clock_->GetTime() - before);
    }
    sample->repaint = repaint;
    if (!repaint) {
        // Repaints leave this alone. A time of 1000000 with duration 0 and a frame duration of
        // 400000 gives 1400000, the end sent with kEventComplete.
        lastSampleEnd_ =
            sample->time + (sample->duration > 0 ? sample->duration : scheduler_.FrameDuration());
    }
    // Repaints bypass stepping, so a redraw never uses up a step.
    if (stepState_ != StepNone && !repaint) {
        hr = DeliverFrameStepSample(sample);
    } else {
        hr = DeliverSample(sample, repaint);
    }
    prerolled_ = true;
    return hr;
}

HResult EVRCustomPresenter::DeliverSample(VideoSample* sample, bool repaint) {
    // While paused the scheduler still goes by the clock: the frame of a
    // seek's position is shown, the ones after it wait for the clock to run
    // (presenting them at once would advance a paused picture with every
    // sample that comes back from the window).
    const bool presentNow = renderState_ == RenderStopped || rate_ == 0.0f || repaint;
    HResult hr = kOk;
    if (presentNow) {
        hr = engine_->PresentSample(sample, false);
    } else if (scheduler_.IsRunning()) {
        hr = scheduler_.ScheduleSample(sample, clock_ == nullptr);
    } else {
        // Not stopped, not scrubbing and no scheduler running: the sample is handed back and the
        // failure goes out as kEventErrorAbort.
        hr = kFail;
        ReturnToPool(sample);
    }
    if (!Succeeded(hr) && eventSink) {
        eventSink(kEventErrorAbort, static_cast<int64_t>(hr));
    }
    return hr;
}

HResult EVRCustomPresenter::DeliverFrameStepSample(VideoSample* sample) {
    // Once the stepped frame is chosen, later samples flow as in playback; before that they queue
    // and are consumed only in StepPending, while StepWaitingStart just keeps them.
    if (stepState_ == StepScheduled || stepState_ == StepComplete) {
        return DeliverSample(sample, false);
    }
    stepQueue_.push_back(sample);
    if (stepState_ == StepPending) {
        return StartFrameStep();
    }
    return kOk;
}

HResult EVRCustomPresenter::StartFrameStep() {
    if (stepState_ == StepWaitingStart) {
        stepState_ = StepPending;
    }
    if (stepState_ != StepPending) {
        return kOk;
    }
    // Each queued sample uses one step: with stepsRemaining_ 3 and three queued, two return to the
    // pool and the third becomes stepSample_. If the queue empties first, the state stays
    // StepPending and DeliverFrameStepSample resumes here.
    while (!stepQueue_.empty() && stepState_ == StepPending) {
        VideoSample* s = stepQueue_.front();
        stepQueue_.pop_front();
        --stepsRemaining_;
        if (stepsRemaining_ > 0) {
            ReturnToPool(s); // stepped over
        } else {
            stepState_ = StepScheduled;
            stepSample_ = s;
            return DeliverSample(s, false);
        }
    }
    return kOk;
}

// Reached from OnSampleFree when the engine gives the stepped sample back; at rate zero its time
// also goes out as kEventScrubTime.
HResult EVRCustomPresenter::CompleteFrameStep(VideoSample* sample) {
    stepState_ = StepComplete;
    stepSample_ = nullptr;
    if (eventSink) {
        eventSink(kEventStepComplete, 0);
        if (rate_ == 0.0f) {
            eventSink(kEventScrubTime, sample->time);
        }
    }
    return kOk;
}

HResult EVRCustomPresenter::CancelFrameStep() {
    const FrameStepState old = stepState_;
    stepState_ = StepNone;
    stepsRemaining_ = 0;
    stepSample_ = nullptr;
    for (VideoSample* s : stepQueue_) {
        ReturnToPool(s);
    }
    stepQueue_.clear();
    // kEventStepComplete with 1 is sent only when a step was outstanding; from StepNone or
    // StepComplete nothing is sent.
    if ((old == StepWaitingStart || old == StepPending || old == StepScheduled) && eventSink) {
        eventSink(kEventStepComplete, 1);
    }
    return kOk;
}

void EVRCustomPresenter::CheckEndOfStream() {
    // kEventComplete goes out once per stream, only after MsgEndOfStream, with no input notified,
    // the mixer drained and no sample queued or out of the pool.
    if (!endStreaming_ || completeSent_ || sampleNotify_) {
        return;
    }
    if (mixer_ != nullptr && mixer_->HasInput()) {
        return;
    }
    if (scheduler_.QueuedCount() > 0 || pool_.InUse() > 0) {
        return; // the last picture is still on its way to the window
    }
    completeSent_ = true;
    if (eventSink) {
        eventSink(kEventComplete, lastSampleEnd_);
    }
}

HResult EVRCustomPresenter::Flush() {
    // stepState_ and stepSample_ are left as they are; only queued step samples go back. While
    // stopped the engine redraws what it shows.
    prerolled_ = false;
    endStreaming_ = false;
    completeSent_ = false;
    scheduler_.Flush();
    for (VideoSample* s : stepQueue_) {
        ReturnToPool(s);
    }
    stepQueue_.clear();
    if (renderState_ == RenderStopped) {
        engine_->PresentSample(nullptr, false);
    }
    return kOk;
}

HResult EVRCustomPresenter::RepaintVideo() {
    std::lock_guard lock(lock_);
    if (renderState_ == RenderShutdown) {
        return kShutdown;
    }
    if (!hasMediaType_) {
        return kOk;
    }
    repaint_ = true;
    engine_->ResetPresentCounter(); // a repaint is drawn whatever the interval
    ProcessOutputLoop();
    return kOk;
}

HResult EVRCustomPresenter::SetVideoPosition(const NormalizedRect* source,
                                             const PixelRect* destination) {
    std::lock_guard lock(lock_);
    // Either rectangle may be null and is then left unchanged, but not both.
    if (source == nullptr && destination == nullptr) {
        return kPointer;
    }
    if (source != nullptr) {
        const NormalizedRect& s = *source;
        // Both rectangles are checked before either is stored; the source must lie within 0..1 and
        // the destination may be empty but not inverted.
        if (s.left < 0 || s.left > s.right || s.right > 1 || s.top < 0 || s.top > s.bottom ||
            s.bottom > 1) {
            return kInvalidArg;
        }
    }
    if (destination != nullptr &&
        (destination->right < destination->left || destination->bottom < destination->top)) {
        return kInvalidArg;
    }
    if (source != nullptr) {
        sourceRect_ = *source;
    }
    // An unchanged destination returns without a repaint.
    if (destination != nullptr && !(*destination == engine_->DestinationRect())) {
        engine_->SetDestinationRect(*destination);
        if (hasMediaType_) {
            repaint_ = true;
            engine_->ResetPresentCounter();
            ProcessOutputLoop();
        }
    }
    return kOk;
}

HResult EVRCustomPresenter::GetNativeVideoSize(int* width, int* height, int* aspectX,
                                               int* aspectY) const {
    std::lock_guard lock(lock_);
    if (width == nullptr && height == nullptr && aspectX == nullptr && aspectY == nullptr) {
        return kPointer;
    }
    const int w = format_.width;
    const int h = format_.height;
    // 1920x1080 has gcd 120 and gives 16:9. With no format both sides are 0, gcd is 0 and the
    // aspect reads 0:0.
    const int g = std::gcd(w, h);
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
    if (aspectX != nullptr) {
        *aspectX = g > 0 ? w / g : 0;
    }
    if (aspectY != nullptr) {
        *aspectY = g > 0 ? h / g : 0;
    }
    return kOk;
}

void EVRCustomPresenter::SetAspectRatioMode(int mode) {
    std::lock_guard lock(lock_);
    aspectRatioMode_ = mode; // stored and returned; the drawing fits by itself
}

int EVRCustomPresenter::GetAspectRatioMode() const {
    std::lock_guard lock(lock_);
    return aspectRatioMode_;
}

// Thinned playback has no limit; otherwise refresh rate over frame rate in integer division, so 60
// Hz at 30000/1001 gives 60060/30000 = 2.
float EVRCustomPresenter::GetFastestRate(bool thin) const {
    std::lock_guard lock(lock_);
    if (thin) {
        return FLT_MAX;
    }
    const int refresh = engine_->RefreshRate();
    if (refresh == 0 || format_.frameRateNum == 0 || format_.frameRateDen == 0) {
        return FLT_MAX;
    }
    return static_cast<float>(static_cast<int64_t>(refresh) * format_.frameRateDen /
                              format_.frameRateNum);
}

HResult EVRCustomPresenter::IsRateSupported(bool thin, float rate, float* nearest) const {
    const float fastest = GetFastestRate(thin);
    // Only the magnitude is checked: at a limit of 2, a rate of -3 is refused with nearest -2.
    if (std::fabs(rate) > fastest) {
        if (nearest != nullptr) {
            *nearest = rate < 0 ? -fastest : fastest;
        }
        return kUnsupportedRate;
    }
    if (nearest != nullptr) {
        *nearest = rate;
    }
    return kOk;
}

void EVRCustomPresenter::SetPullOnFree(bool on) {
    std::lock_guard lock(lock_);
    pullOnFree_ = on ? 1 : 0;
}

bool EVRCustomPresenter::PullOnFree() const {
    std::lock_guard lock(lock_);
    return pullOnFree_ == 1;
}

EVRCustomPresenter::RenderState EVRCustomPresenter::State() const {
    std::lock_guard lock(lock_);
    return renderState_;
}

EVRCustomPresenter::FrameStepState EVRCustomPresenter::StepState() const {
    std::lock_guard lock(lock_);
    return stepState_;
}

float EVRCustomPresenter::Rate() const {
    std::lock_guard lock(lock_);
    return rate_;
}

int64_t EVRCustomPresenter::LastSampleEnd() const {
    std::lock_guard lock(lock_);
    return lastSampleEnd_;
}

void EVRCustomPresenter::ReturnToPool(VideoSample* sample) {
    if (sample == nullptr) {
        return;
    }
    if (sample->token != token_) {
        // Created before the resources were last released: not ours any more.
        pool_.ReturnSample(sample);
        return;
    }
    pool_.ReturnSample(sample);
}

// A stepped sample coming back from the engine means its frame was shown, which completes the
// step.
void EVRCustomPresenter::OnSampleFree(VideoSample* sample) {
    std::lock_guard lock(lock_);
    if (sample == stepSample_ && stepState_ == StepScheduled) {
        CompleteFrameStep(sample);
    }
    if (lastDelivered_ == sample) {
        lastDelivered_ = nullptr;
    }
    ReturnToPool(sample);
    // After shutdown the sample still goes back, but nothing more is pulled.
    if (renderState_ == RenderShutdown) {
        return;
    }
    // With pull-on-free a freed sample lets the next picture in; otherwise only end of stream is
    // rechecked, since this return may have emptied the pool.
    if (pullOnFree_ == 1) {
        TriggerOutput();
    } else {
        CheckEndOfStream();
    }
}

} // namespace player
