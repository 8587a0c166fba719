// One camera's player context (index 0 main camera, 1 rear camera): the open
// movie's session, its frame period, frame count and speed, the step mode,
// the 2D zoom of the flat view, the overlay text, the sensor tracks and the
// view state that survives from one recording to the next. The main window
// reaches it only through the operation table (PlayerOps).
//
// Threads. Any thread may call an operation: the user-interface thread, the
// open and preload threads, the views' inertia workers and the pad worker.
// Every operation takes `lock` before it reads or writes a field below that
// is marked "context lock", and holds it for as long as it uses the session
// (`renderer`), so no thread can see the session between Open and Close
// half-built or already freed. Open, Close, Init, Uninit and SaveSnapshot
// also touch the video window's OpenGL context or its framebuffer, so they
// must be called on the thread that owns the video window (the UI thread).
//
// Lock order: the context lock, then the reader lock, then the session's own
// lock (CPlayer::Lock), then the presenter's and present engine's locks, then
// the projection model's, then a camera's. Nothing that holds a later lock
// takes an earlier one; the session's threads never take the context lock.
#pragma once

#include "player/PlayState.h"
#include "player/ViewState.h"

#include "playcore/SensorSlot.h"

#include <QFont>
#include <QImage>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace player {

class CPlayer;
class CVideoWindow;

struct ZoomPan {
    float zoom = 0.0f; // 0: not set
    int pointX = 0;    // zoom point, client pixels
    int pointY = 0;
    int panX = 0; // pan offset, pixels
    int panY = 0;
    int keepAspect = 0;
};

// Step mode. `value` and `thread`: context lock (SetStepMode, Close). The
// step thread itself reads only `running`, `counter`, the frame count it was
// started with and the context's atomic play state, and only posts messages.
struct StepMode {
    float value = 0.0f; // 0: off
    std::thread thread;
    std::atomic<float> running{0.0f};
    // The step thread waits on `wake` for `running` to drop to 0.
    std::mutex wakeLock;
    std::condition_variable wake;
    std::atomic<int64_t> counter{0}; // next frame to announce
};

struct PlayerContext {
    PlayerContext() = default;
    ~PlayerContext();
    PlayerContext(const PlayerContext&) = delete;
    PlayerContext& operator=(const PlayerContext&) = delete;

    // Set by Init (UI thread, context lock); read under the context lock and
    // by the step thread, which Init never overlaps.
    CVideoWindow* videoWindow = nullptr;
    // Written by the operations under the context lock; atomic because the
    // step thread polls it.
    std::atomic<PlayState> playState{PlayState::Closed};

    // The open movie: context lock. Written by Open and Close, read by the
    // other operations. `frameCount` is the one frame count of the open
    // file: the session's duration / (frame period x 10000), computed once
    // by Open and handed out by GetFrameCount to the position slider, the
    // graph and the sensor frame map, so all three count the same frames.
    float framePeriod = 0.0f; // milliseconds per video frame
    int64_t frameCount = 0;   // 0 while no movie is open
    int reverseCapable = 0;   // this player does not play backwards
    float bitRate = 0.0f;
    std::unique_ptr<CPlayer> renderer;

    // Settings kept across files: context lock.
    int speedCode = 1;
    int volume = 65535;
    int flip = 0;
    int decodeOption = 0; // 1: hardware decoding when available
    int presentRate = 0;  // kept for the next session
    StepMode step;
    ZoomPan zoom;
    // Overlay text, the font of Init and the 300 x 120 picture: context lock.
    QFont overlayFont;
    QImage overlayBitmap;
    // View parameters of the 3D modes, kept from Close to the next Open:
    // context lock. The session reads them while it opens and writes them
    // back while it closes, both inside Open and Close.
    ViewState viewState;

    // Sensor tracks (in use, loading, preloaded) of the open file. The slot
    // has its own mutex: the open and preload threads preload into it without
    // the context lock; LoadSensorTrack and ReleaseSensorTrack hold the
    // reader lock around their use of it.
    playcore::SensorSlot sensor;

    // The context lock (operations) and the reader lock (sensor loading).
    std::recursive_mutex lock;
    std::mutex readerLock;
    // Context lock.
    bool initialized = false;
};

} // namespace player
