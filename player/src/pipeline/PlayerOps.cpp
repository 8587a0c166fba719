#include "player/PlayerOps.h"

#include "PlayerOpsShared.h"

#include "player/CMFActivate.h"
#include "player/CPlayer.h"
#include "player/CVideoWindow.h"
#include "player/D3DPresentEngine.h"
#include "player/DisplayMode.h"
#include "player/EVRCustomPresenter.h"

#include "playcore/FrameTime.h"
#include "playcore/MovieProbe.h"

namespace player {

PlayerContext::~PlayerContext() {
    ops::StopStepThread(*this);
    if (renderer) {
        renderer->CloseSession();
    }
}

namespace ops {

// An operation that needs the display does nothing while a session exists
// whose topology is not ready; without any session there is nothing to do
// either. Called under the context lock.
bool DisplayReady(const PlayerContext& ctx) {
    return ctx.renderer && ctx.renderer->HasDisplayControl();
}

// The helpers below expect the context lock to be held.

void ApplyVolume(PlayerContext& ctx) {
    if (ctx.renderer) {
        ctx.renderer->SetVolume(ctx.speedCode == 1 ? ctx.volume : 0);
    }
}

D3DPresentEngine* EngineOf(PlayerContext& ctx) {
    return ctx.renderer ? ctx.renderer->Engine() : nullptr;
}

// Applies the stored 2D zoom to the presenter's destination rectangle.
bool ApplyZoom(PlayerContext& ctx) {
    if (!ctx.renderer || ctx.videoWindow == nullptr) {
        return false;
    }
    EVRCustomPresenter* presenter = ctx.renderer->Presenter();
    if (presenter == nullptr) {
        return false;
    }
    const QRect r = ctx.videoWindow->rect();
    ZoomRect client{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    int vw = 0;
    int vh = 0;
    presenter->GetNativeVideoSize(&vw, &vh, nullptr, nullptr);
    ZoomRect out;
    if (!ComputeZoomRect(client, ctx.zoom, vw, vh, &out)) {
        if (ctx.zoom.zoom != 0.0f || ctx.zoom.keepAspect != 0) {
            return false;
        }
        // Neither a zoom nor the aspect kept: the picture fills the window
        // (a rectangle left from an earlier size or aspect would not).
        out = client;
    }
    const NormalizedRect source;
    const PixelRect dest{out.left, out.top, out.right, out.bottom};
    if (!Succeeded(presenter->SetVideoPosition(&source, &dest))) {
        return false;
    }
    if (ctx.zoom.keepAspect != 0) {
        presenter->SetAspectRatioMode(1);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The operations. Each takes the context lock first, so the session it finds
// stays the session it uses until it returns.

int Close(PlayerContext& ctx);
int SetSpeed(PlayerContext& ctx, int code);
int64_t GetPosition(PlayerContext& ctx);

int Uninit(PlayerContext& ctx) {
    ContextLock lock(ctx);
    {
        // A sensor load in progress finishes first.
        ReaderLock reader(ctx);
        ctx.sensor.Close();
    }
    if (ctx.renderer) {
        Close(ctx);
    }
    if (ctx.videoWindow != nullptr) {
        ctx.videoWindow->SetResizeHandler({});
    }
    ctx.overlayBitmap = QImage();
    ctx.initialized = false;
    return 1;
}

// The destination rectangle is in window pixels: a window of another size
// (a layout, full screen) gets it computed again for its own size, so the
// picture is never drawn where the old size put it.
void RefitDestination(PlayerContext& ctx) {
    ContextLock lock(ctx);
    ApplyZoom(ctx);
}

bool Init(PlayerContext& ctx, CVideoWindow* window, const QString& fontFace) {
    ContextLock lock(ctx);
    Uninit(ctx);
    ctx.videoWindow = window;
    if (window != nullptr) {
        window->SetResizeHandler([&ctx] { RefitDestination(ctx); });
    }
    ctx.playState = PlayState::Closed;
    ctx.speedCode = 1;
    ctx.zoom.panX = ctx.zoom.panY = 0;
    ctx.step.value = 0.0f;
    ctx.step.running = 0.0f;
    // Bold, 42 points, as the overlay text is drawn.
    ctx.overlayFont = QFont(fontFace);
    ctx.overlayFont.setPointSize(42);
    ctx.overlayFont.setBold(true);
    ctx.overlayBitmap = QImage(300, 120, QImage::Format_ARGB32_Premultiplied);
    ctx.overlayBitmap.fill(Qt::transparent);
    ctx.initialized = true;
    return true;
}

bool CheckRecording(PlayerContext&, const std::string& path) {
    return playcore::IsCompleteRecording(path);
}

int64_t GetFrameCount(PlayerContext& ctx) {
    ContextLock lock(ctx);
    return ctx.renderer ? ctx.frameCount : 0;
}

bool Open(PlayerContext& ctx, const std::string& path) {
    ContextLock lock(ctx);
    // The movie probe: a movie at all, long enough (or of period 15), with a
    // frame period from "stts" or the track's own time scale.
    const playcore::MovieProbeResult probe = playcore::ProbeMovie(path);
    if (!probe.opened || !probe.accepted || probe.framePeriodMs <= 0.0f) {
        return false;
    }
    if (ctx.renderer) {
        Close(ctx);
    }
    ctx.framePeriod = probe.framePeriodMs;
    auto renderer = std::make_unique<CPlayer>(ctx.videoWindow);
    renderer->SetHardwareDecoding(ctx.decodeOption == 1);
    renderer->SetPresentRate(ctx.presentRate);
    if (!Succeeded(renderer->OpenFile(path, &ctx.viewState))) {
        return false;
    }
    // The one frame count of this file (see PlayerContext::frameCount).
    const int64_t frames = playcore::FrameCountOf(renderer->Duration(), ctx.framePeriod);
    if (frames <= 0) {
        renderer->CloseSession();
        return false;
    }
    ctx.renderer = std::move(renderer);
    ctx.frameCount = frames;
    ctx.reverseCapable = 0;
    ctx.bitRate = static_cast<float>(static_cast<double>(probe.mdatSize) * 8.0 * 1000.0 /
                                     (static_cast<double>(frames) * ctx.framePeriod));
    ctx.playState = PlayState::Stopped;
    return true;
}

int Close(PlayerContext& ctx) {
    ContextLock lock(ctx);
    StopStepThread(ctx);
    ctx.step.value = 0.0f;
    if (ctx.renderer) {
        // The session saves the view state into the context as it closes.
        ctx.renderer->CloseSession();
        ctx.renderer.reset();
    }
    ctx.frameCount = 0;
    ctx.playState = PlayState::Closed;
    return 1;
}

bool LoadSensorTrack(PlayerContext& ctx, const std::string& path) {
    int64_t frames = 0;
    float period = 0.0f;
    {
        ContextLock lock(ctx);
        frames = ctx.renderer ? ctx.frameCount : 0;
        period = ctx.framePeriod;
    }
    // The read itself runs under the reader lock only: the slot guards its
    // tracks, and the other operations need not wait for the file.
    ReaderLock reader(ctx);
    return ctx.sensor.Load(path, static_cast<int32_t>(frames), period);
}

int ReleaseSensorTrack(PlayerContext& ctx) {
    ContextLock lock(ctx);
    ReaderLock reader(ctx);
    ctx.sensor.Close();
    return 1;
}

void ReadSensorAtFrame(PlayerContext& ctx, int32_t frame, const SensorReader& use) {
    ContextLock lock(ctx);
    const playcore::SensorTrack& track = ctx.sensor.inUse();
    const playcore::AccelSample* accel = track.loaded() ? track.SampleForFrame(frame) : nullptr;
    use(accel, accel != nullptr ? track.LinkedGps(*accel) : nullptr);
}

bool CopyGpsTrack(PlayerContext& ctx, std::vector<playcore::GpsSample>* out) {
    // The slot's own mutex guards the copy.
    return ctx.sensor.CopyGpsInUse(out);
}

int DropPreloadedSensorTrack(PlayerContext& ctx) {
    ctx.sensor.Preload("");
    return 1;
}

SensorTrackCommit CommitSensorTrack(PlayerContext& ctx) {
    ContextLock lock(ctx);
    SensorTrackCommit commit;
    commit.figures = ctx.sensor.Commit();
    const playcore::SensorTrack& track = ctx.sensor.inUse();
    commit.track = track.loaded() ? &track : nullptr;
    return commit;
}

bool IsInitialized(const PlayerContext& ctx) {
    return ctx.initialized;
}

PlayState GetPlayState(const PlayerContext& ctx) {
    return ctx.initialized ? ctx.playState.load() : PlayState::Closed;
}

int GetSpeedCode(const PlayerContext& ctx) {
    return ctx.speedCode;
}

void PreloadSensorTracks(PlayerContext& main, PlayerContext& rear, const std::string& mainPath,
                         const std::string& rearPath) {
    // The slots guard their own tracks; no operation waits for the files.
    playcore::PreloadSensorTracks(main.sensor, rear.sensor, mainPath, rearPath);
}

int Play(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (ctx.playState != PlayState::Playing) {
        ctx.renderer->Start();
        ctx.playState = PlayState::Playing;
    }
    return 1;
}

int PlayFromFrame(PlayerContext& ctx, int64_t frame) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (ctx.playState == PlayState::Playing) {
        ctx.renderer->StartAt(playcore::FrameStartTicks(frame, ctx.framePeriod), false);
    }
    return 1;
}

int Pause(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (ctx.playState != PlayState::Paused) {
        if (ctx.renderer->GetState() == CPlayer::StateStarted) {
            ctx.renderer->Pause();
        }
        ctx.playState = PlayState::Paused;
    }
    return 1;
}

int Stop(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (ctx.playState != PlayState::Stopped) {
        // The session only pauses; the play state tells stop from pause.
        if (ctx.renderer->GetState() == CPlayer::StateStarted) {
            ctx.renderer->Pause();
        }
        ctx.playState = PlayState::Stopped;
    }
    return 1;
}

int64_t GetPosition(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (!ctx.renderer->HasClock() || ctx.framePeriod <= 0.0f) {
        return 0;
    }
    // The clock is read directly: it is exact at once, no settling wait.
    const int64_t t = ctx.renderer->Clock().GetTime();
    if (t < 0) {
        return -1;
    }
    return playcore::FrameAtTicks(t, ctx.framePeriod);
}

int SeekToFrame(PlayerContext& ctx, int64_t frame) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (frame < 0) {
        frame = 0;
    }
    // Start there and pause at once; the session repaints (twice at
    // presentation rate 2) and the picture at that frame's time is shown.
    ctx.renderer->Seek(playcore::FrameStartTicks(frame, ctx.framePeriod));
    return 1;
}

// Option A changes nothing this player does; the operation stays for the
// table's callers.
PlayerContext* SetOptionA(PlayerContext& ctx, int) {
    return &ctx;
}

PlayerContext* SetDecodeOption(PlayerContext& ctx, int value) {
    ContextLock lock(ctx);
    ctx.decodeOption = value;
    if (ctx.renderer) {
        ctx.renderer->SetHardwareDecoding(value == 1); // takes effect at the next open
    }
    return &ctx;
}

int Nothing(PlayerContext&) {
    return 0;
}

int SetSpeed(PlayerContext& ctx, int code) {
    ContextLock lock(ctx);
    const float rate = SpeedRate(&code, ctx.speedCode, ctx.reverseCapable != 0);
    ctx.speedCode = code;
    ApplyVolume(ctx);
    if (ctx.renderer && ctx.renderer->Presenter() != nullptr) {
        // Above x2 frames are thinned so that the clock is kept.
        ctx.renderer->SetRate(rate, rate > 2.0f);
    }
    return 1;
}

bool SetKeepAspect(PlayerContext& ctx, int keep) {
    ContextLock lock(ctx);
    ctx.zoom.keepAspect = keep;
    bool ok = true;
    if (ctx.renderer && ctx.renderer->Presenter() != nullptr) {
        ok = ApplyZoom(ctx) || ctx.zoom.zoom == 0.0f;
        ctx.renderer->Presenter()->SetAspectRatioMode(keep == 1 ? 1 : 0);
    }
    if (!HoldsMovie(ctx.playState)) {
        ApplyVolume(ctx);
    }
    return ok;
}

float GetFramePeriod(PlayerContext& ctx) {
    ContextLock lock(ctx);
    return ctx.framePeriod;
}

bool GetVideoSize(PlayerContext& ctx, int* width, int* height) {
    ContextLock lock(ctx);
    if (!ctx.renderer || ctx.renderer->Presenter() == nullptr) {
        return false;
    }
    return Succeeded(
        ctx.renderer->Presenter()->GetNativeVideoSize(width, height, nullptr, nullptr));
}

int SetVolume(PlayerContext& ctx, int volume) {
    ContextLock lock(ctx);
    ctx.volume = volume < 0 ? 0 : (volume > 65535 ? 65535 : volume);
    ApplyVolume(ctx);
    return 1;
}

bool SetFlipPosition(PlayerContext& ctx, int flip) {
    ContextLock lock(ctx);
    ctx.flip = flip;
    if (!ctx.renderer || ctx.renderer->Presenter() == nullptr) {
        return false;
    }
    PixelRect r = ctx.renderer->Engine()->DestinationRect();
    if (flip != 0) {
        std::swap(r.left, r.right);
        std::swap(r.top, r.bottom);
    }
    // A rectangle turned inside out is refused by the presenter.
    return Succeeded(ctx.renderer->Presenter()->SetVideoPosition(nullptr, &r));
}

bool SetZoomPan(PlayerContext& ctx, int zoomX, int zoomY, int panX, int panY, float zoom,
                int repaint) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return false;
    }
    ctx.zoom.pointX = zoomX;
    ctx.zoom.pointY = zoomY;
    ctx.zoom.panX = panX;
    ctx.zoom.panY = panY;
    ctx.zoom.zoom = zoom;
    const bool ok = ApplyZoom(ctx);
    if (repaint != 0) {
        ctx.renderer->Repaint();
    }
    return ok;
}

bool ReapplyZoomPan(PlayerContext& ctx) {
    ContextLock lock(ctx);
    return ApplyZoom(ctx);
}

int Drag(PlayerContext& ctx, float h, float v, float zoom) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    D3DPresentEngine* engine = EngineOf(ctx);
    if (engine == nullptr || engine->DisplayMode() == ModeFlat) {
        return 1;
    }
    return engine->Scene().Drag(h, v, zoom);
}

int EndDrag(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (D3DPresentEngine* engine = EngineOf(ctx)) {
        engine->Scene().EndDrag();
    }
    return 0;
}

int ToggleFlip(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    D3DPresentEngine* engine = EngineOf(ctx);
    return engine != nullptr ? engine->Scene().ToggleFlip() : 0;
}

int SetDisplayMode(PlayerContext& ctx, int mode) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (D3DPresentEngine* engine = EngineOf(ctx)) {
        engine->Scene().SetDisplayMode(mode);
    }
    return 0;
}

int SetAspect(PlayerContext& ctx, int width, int height) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (D3DPresentEngine* engine = EngineOf(ctx)) {
        engine->Scene().SetAspect(width, height);
    }
    return 0;
}

int ResetView(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (D3DPresentEngine* engine = EngineOf(ctx)) {
        engine->Scene().ResetView();
    }
    return 0;
}

int SetPresentationRate(PlayerContext& ctx, int rate) {
    ContextLock lock(ctx);
    ctx.presentRate = rate;
    if (ctx.renderer) {
        ctx.renderer->SetPresentRate(rate);
    }
    return 0;
}

int Repaint(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    ctx.renderer->Repaint();
    return 1;
}

} // namespace ops

using namespace ops;

int64_t ShownFrame(PlayerContext& ctx) {
    ContextLock lock(ctx);
    D3DPresentEngine* engine = EngineOf(ctx);
    if (engine == nullptr || ctx.framePeriod <= 0.0f) {
        return -1;
    }
    if (engine->HasPending() && ctx.videoWindow != nullptr) {
        ctx.videoWindow->EngineFrameReady();
    }
    const int64_t t = engine->LastPresentedTime();
    if (t < 0) {
        return -1;
    }
    // A picture's time is its frame's start: the nearest frame, not the one below.
    return playcore::NearestFrame(t, ctx.framePeriod);
}

PlayerOps MakePlayerOps() {
    PlayerOps ops{};
    ops.Init = &Init;
    ops.Uninit = &Uninit;
    ops.CheckRecording = &CheckRecording;
    ops.Open = &Open;
    ops.Close = &Close;
    ops.LoadSensorTrack = &LoadSensorTrack;
    ops.ReleaseSensorTrack = &ReleaseSensorTrack;
    ops.Play = &Play;
    ops.PlayFromFrame = &PlayFromFrame;
    ops.Pause = &Pause;
    ops.Stop = &Stop;
    ops.GetPosition = &GetPosition;
    ops.SeekToFrame = &SeekToFrame;
    ops.SeekToFrameAlias = &SeekToFrame;
    ops.SetOptionA = &SetOptionA;
    ops.Reserved15 = &Nothing;
    ops.SetDecodeOption = &SetDecodeOption;
    ops.Reserved17 = &Nothing;
    ops.SetSpeed = &SetSpeed;
    ops.SetStepMode = &SetStepMode;
    ops.SetKeepAspect = &SetKeepAspect;
    ops.GetFrameCount = &GetFrameCount;
    ops.GetFrameCountAlias = &GetFrameCount;
    ops.Reserved23 = &Nothing;
    ops.GetFramePeriod = &GetFramePeriod;
    ops.GetVideoSize = &GetVideoSize;
    ops.SetVolume = &SetVolume;
    ops.ShowOverlayText = &ShowOverlayText;
    ops.HideOverlayText = &HideOverlayText;
    ops.SetFlipPosition = &SetFlipPosition;
    ops.SetZoomPan = &SetZoomPan;
    ops.Drag = &Drag;
    ops.EndDrag = &EndDrag;
    ops.ToggleFlip = &ToggleFlip;
    ops.SetDisplayMode = &SetDisplayMode;
    ops.SetAspect = &SetAspect;
    ops.ResetView = &ResetView;
    ops.SetPresentationRate = &SetPresentationRate;
    ops.SaveSnapshot = &SaveSnapshot;
    ops.Repaint = &Repaint;
    ops.ReapplyZoomPan = &ReapplyZoomPan;
    ops.ReadSensorAtFrame = &ReadSensorAtFrame;
    ops.CopyGpsTrack = &CopyGpsTrack;
    ops.DropPreloadedSensorTrack = &DropPreloadedSensorTrack;
    ops.CommitSensorTrack = &CommitSensorTrack;
    ops.PreloadSensorTracks = &PreloadSensorTracks;
    ops.IsInitialized = &IsInitialized;
    ops.GetPlayState = &GetPlayState;
    ops.GetSpeedCode = &GetSpeedCode;
    return ops;
}

} // namespace player
