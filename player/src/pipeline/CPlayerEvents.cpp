// The session's event thread: the session's own events (topology set and
// ready, paused, closed, the end of the presentation) handled in order and
// turned into messages posted to the video window.
#include "player/CPlayer.h"

#include "player/AudioDecoder.h"
#include "player/AudioOutput.h"
#include "player/CMFActivate.h"
#include "player/CVideoWindow.h"
#include "player/D3DPresentEngine.h"
#include "player/EVRCustomPresenter.h"
#include "player/PlayerMessages.h"
#include "player/VideoDecoder.h"
#include "player/VideoMixer.h"

#include <chrono>

namespace player {

namespace {
// How long the end of a presentation waits for the window to draw its last
// picture.
constexpr std::chrono::milliseconds kEndDrawnLimit{200};
} // namespace

// ---------------------------------------------------------------------------
// Session events.

void CPlayer::QueueEvent(int type, HResult status, int64_t value) {
    std::lock_guard lock(eventLock_);
    events_.push_back({type, status, value});
    eventCv_.notify_all();
}

void CPlayer::EventThread() {
    for (;;) {
        Event event{};
        bool have = false;
        {
            std::unique_lock lock(eventLock_);
            auto ready = [&] { return stopEvents_ || !events_.empty(); };
            if (endAt_.load() >= 0) {
                eventCv_.wait_for(lock, std::chrono::milliseconds(5), ready);
            } else {
                // Also wakes when the end of the stream starts being watched.
                eventCv_.wait(lock, [&] { return ready() || endAt_.load() >= 0; });
            }
            if (!events_.empty()) {
                event = events_.front();
                events_.pop_front();
                have = true;
            } else if (stopEvents_) {
                return;
            }
        }
        if (have) {
            Invoke(event);
        } else {
            CheckPresentationEnd();
        }
    }
}

void CPlayer::CheckPresentationEnd() {
    const int64_t at = endAt_.load();
    if (at < 0) {
        return;
    }
    if (endSerial_.load() != serial_.load()) {
        endAt_ = -1; // a seek came in between: that end no longer applies
        return;
    }
    if (state_ == StateStarted && clock_->GetTime() >= at) {
        endAt_ = -1;
        Invoke({EvEndOfPresentation, kOk, 0});
    }
}

void CPlayer::Invoke(const Event& event) {
    if (event.type == EvSessionClosed) {
        std::lock_guard lock(closeLock_);
        closed_ = true;
        closeCv_.notify_all();
        return;
    }
    if (state_ == StateClosing) {
        return;
    }
    if (!Succeeded(event.status)) {
        if (event.type == EvTopologySet && !audioDisabled_) {
            // The sound branch could not be connected: once more without it.
            std::fprintf(stderr, "CPlayer: playing without sound (%s)\n", audioError_.c_str());
            {
                std::lock_guard lock(lock_);
                audioDisabled_ = true;
                DropAudioBranch();
                audioError_.clear();
            }
            QueueEvent(EvTopologySet, kOk);
        }
        return;
    }
    switch (event.type) {
    case EvTopologySet:
        HandleTopologySet();
        // The session resolves the topology and reports it ready.
        QueueEvent(EvTopologyStatus, kOk, kTopologyStatusReady);
        break;
    case EvSessionPaused:
        HandleSessionPaused();
        break;
    case EvSessionStopped:
        HandleSessionStopped();
        break;
    case EvTopologyStatus:
        HandleTopologyStatus(event);
        break;
    case EvNewPresentation:
        HandleNewPresentation();
        break;
    case EvEndOfPresentation:
        HandlePresentationEnded();
        break;
    default:
        HandleOtherEvent(event);
        break;
    }
}

void CPlayer::HandleTopologySet() {
    std::lock_guard lock(lock_);
    hasClock_ = true; // the clock and the rate control are known from here on
}

void CPlayer::HandleTopologyStatus(const Event& event) {
    if (event.value != kTopologyStatusReady) {
        return;
    }
    {
        std::lock_guard lock(lock_);
        if (Presenter() == nullptr || state_ == StateClosing) {
            return;
        }
        Presenter()->ProcessMessage(EVRCustomPresenter::MsgBeginStreaming);
        StartStreaming(); // the first picture is prerolled and shown
        displayReady_ = true;
        state_ = StateStopped;
    }
    PostPlayerMessage(window_, kMsgTopologyReady);
}

void CPlayer::HandleNewPresentation() {
    std::lock_guard lock(lock_);
    state_ = StateOpenPending;
}

void CPlayer::HandleSessionPaused() {
    {
        std::lock_guard lock(lock_);
        ApplyVolume();
    }
    PostPlayerMessage(window_, kMsgSessionPaused);
}

void CPlayer::OnPresenterEvent(int event, int64_t param) {
    if (event != EVRCustomPresenter::kEventComplete) {
        return;
    }
    // The last picture is on screen; the presentation ends when the clock
    // has passed its end (watched by the event thread).
    std::lock_guard lock(eventLock_);
    endSerial_ = serial_.load();
    endAt_ = param;
    eventCv_.notify_all();
}

void CPlayer::HandlePresentationEnded() {
    D3DPresentEngine* engine = nullptr;
    {
        std::lock_guard lock(lock_);
        if (state_ != StateStarted) {
            return;
        }
        clock_->Pause();
        if (Presenter() != nullptr) {
            Presenter()->OnClockPause();
        }
        if (audioOutput_) {
            audioOutput_->SetPlaying(false);
        }
        ended_ = true;
        state_ = StateStopped;
        engine = Engine(); // lives until this thread is joined
    }
    // The end is announced once the window has drawn the last picture; a
    // window that does not draw (hidden, closing) holds it at most 200 ms.
    if (engine != nullptr) {
        engine->WaitUntilDrawn(kEndDrawnLimit);
    }
    PostPlayerMessage(window_, kMsgPresentationEnded);
}

} // namespace player
