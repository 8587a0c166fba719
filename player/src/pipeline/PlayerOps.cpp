#include "player/PlayerOps.h"

#include "player/CMFActivate.h"
#include "player/CPlayer.h"
#include "player/CVideoWindow.h"
#include "player/D3DPresentEngine.h"
#include "player/DisplayMode.h"
#include "player/EVRCustomPresenter.h"
#include "player/PlayerMessages.h"

#include "playcore/AtomicOutputFile.h"
#include "playcore/MovieProbe.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <chrono>
#include <cmath>

namespace player {

PlayerContext::~PlayerContext() {
    step.running = 0.0f;
    if (step.thread.joinable()) {
        step.thread.join();
    }
    if (renderer) {
        renderer->CloseSession();
    }
}

namespace {

// Takes a lock, counting the wait in the context's counter.
template <class Mutex> class CountedLock {
public:
    CountedLock(PlayerContext& ctx, Mutex& mutex) : waits_(ctx.lockWaits), mutex_(mutex) {
        if (waits_ != nullptr) {
            ++*waits_;
        }
        mutex_.lock();
    }
    ~CountedLock() {
        mutex_.unlock();
        if (waits_ != nullptr) {
            --*waits_;
        }
    }
    CountedLock(const CountedLock&) = delete;
    CountedLock& operator=(const CountedLock&) = delete;

private:
    std::atomic<int>* waits_;
    Mutex& mutex_;
};

// The context lock; recursive, so an operation may call another.
struct ContextLock : CountedLock<std::recursive_mutex> {
    explicit ContextLock(PlayerContext& c) : CountedLock(c, c.lock) {}
};
// The reader lock, taken after the context lock when both are held.
struct ReaderLock : CountedLock<std::mutex> {
    explicit ReaderLock(PlayerContext& c) : CountedLock(c, c.readerLock) {}
};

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
    ctx.zoom.lastLeft = out.left;
    ctx.zoom.lastTop = out.top;
    ctx.zoom.lastRight = out.right;
    ctx.zoom.lastBottom = out.bottom;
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

// Stops the step thread and waits for it.
void StopStepThread(PlayerContext& ctx) {
    ctx.step.running = 0.0f;
    if (ctx.step.thread.joinable()) {
        ctx.step.thread.join();
    }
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
    ctx.playState = 0;
    ctx.speedCode = 1;
    ctx.zoom.panX = ctx.zoom.panY = 0;
    ctx.step.value = 0.0f;
    ctx.step.running = 0.0f;
    ctx.lastPosition = 0;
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
    const int64_t frames = static_cast<int64_t>(static_cast<double>(renderer->Duration()) /
                                                (static_cast<double>(ctx.framePeriod) * 10000.0));
    if (frames <= 0) {
        renderer->CloseSession();
        return false;
    }
    ctx.renderer = std::move(renderer);
    ctx.frameCount = frames;
    ctx.reverseCapable = 0;
    ctx.bitRate = static_cast<float>(static_cast<double>(probe.mdatSize) * 8.0 * 1000.0 /
                                     (static_cast<double>(frames) * ctx.framePeriod));
    ctx.playState = 1;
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
    ctx.playState = 0;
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

int Play(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (ctx.playState != 2) {
        ctx.renderer->Start();
        ctx.playState = 2;
    }
    return 1;
}

int64_t PositionOf(int64_t frame, float period) {
    const float p = period * static_cast<float>(frame) * 10000.0f;
    return static_cast<int64_t>(p);
}

int PlayFromFrame(PlayerContext& ctx, int64_t frame) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (ctx.playState == 2) {
        ctx.renderer->StartAt(PositionOf(frame, ctx.framePeriod), false);
    }
    return 1;
}

int Pause(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (ctx.playState != 3) {
        if (ctx.renderer->GetState() == CPlayer::StateStarted) {
            ctx.renderer->Pause();
        }
        ctx.playState = 3;
    }
    return 1;
}

int Stop(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    if (ctx.playState != 1) {
        // The session only pauses; the play state tells stop from pause.
        if (ctx.renderer->GetState() == CPlayer::StateStarted) {
            ctx.renderer->Pause();
        }
        ctx.playState = 1;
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
    const float frames = static_cast<float>(t) / (ctx.framePeriod * 10000.0f);
    ctx.lastPosition = static_cast<int64_t>(frames);
    return ctx.lastPosition;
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
    ctx.renderer->Seek(PositionOf(frame, ctx.framePeriod));
    return 1;
}

PlayerContext* SetOptionA(PlayerContext& ctx, int value) {
    ContextLock lock(ctx);
    ctx.optionA = value;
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

bool SetStepMode(PlayerContext& ctx, float value) {
    ContextLock lock(ctx);
    StopStepThread(ctx);
    if (value != 0.0f) {
        if (ctx.framePeriod == 0.0f || !ctx.renderer) {
            return false;
        }
        ctx.renderer->SetVolume(0);
        ctx.renderer->Start();
        ctx.step.frameCount = ctx.frameCount;
        ctx.step.startFrame = GetPosition(ctx);
        ctx.step.counter = ctx.step.startFrame;
        ctx.step.parent = ctx.videoWindow;
        if (ctx.renderer->GetState() == CPlayer::StateStarted) {
            ctx.renderer->Pause();
        }
        ctx.step.running = value;
        // The thread gets what it needs by value; of the context it only
        // touches the atomics.
        PlayerContext* c = &ctx;
        CVideoWindow* window = ctx.videoWindow;
        const int64_t frameCount = ctx.step.frameCount;
        ctx.step.thread = std::thread([c, window, frameCount] {
            using Clock = std::chrono::steady_clock;
            // About once a second, polled every 10 ms. The due time comes
            // from the clock, not from counting sleeps, so a loaded machine
            // whose sleeps run long does not stretch the second.
            auto due = Clock::now() + std::chrono::seconds(1);
            while (c->step.running.load() != 0.0f) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const auto now = Clock::now();
                if (now < due) {
                    continue;
                }
                due = now + std::chrono::seconds(1);
                if (c->playState.load() == 3) {
                    continue; // paused: this second's frame is not announced
                }
                const int64_t frame = c->step.counter.load();
                PostPlayerMessage(window, kMsgStepFrame, 0, frame);
                c->step.counter = frame + 1;
                if (frame + 1 >= frameCount) {
                    PostPlayerMessage(window, kMsgStepEnd, 0, frame + 1);
                    c->step.counter = 0;
                    break;
                }
            }
        });
    } else {
        if (ctx.renderer) {
            ctx.renderer->Start();
        }
        SetSpeed(ctx, ctx.speedCode);
    }
    ctx.step.value = value;
    return true;
}

bool SetKeepAspect(PlayerContext& ctx, int keep) {
    ContextLock lock(ctx);
    ctx.zoom.keepAspect = keep;
    bool ok = true;
    if (ctx.renderer && ctx.renderer->Presenter() != nullptr) {
        ok = ApplyZoom(ctx) || ctx.zoom.zoom == 0.0f;
        ctx.renderer->Presenter()->SetAspectRatioMode(keep == 1 ? 1 : 0);
    }
    const int state = ctx.playState;
    if (state < 1 || state > 3) {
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

bool ShowOverlayText(PlayerContext& ctx, const QString& text) {
    ContextLock lock(ctx);
    if (!ctx.renderer || ctx.renderer->Engine() == nullptr || ctx.videoWindow == nullptr) {
        return false;
    }
    QImage bitmap(300, 120, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::black);
    {
        QPainter p(&bitmap);
        p.setFont(ctx.overlayFont);
        p.setPen(QColor(0, 255, 0));
        p.drawText(bitmap.rect(), Qt::TextWordWrap, text);
    }
    ctx.overlayBitmap = bitmap;
    int vw = 0;
    int vh = 0;
    GetVideoSize(ctx, &vw, &vh);
    const double W = ctx.videoWindow->width();
    const double H = ctx.videoWindow->height();
    if (vw <= 0 || vh <= 0 || W <= 0 || H <= 0) {
        return false;
    }
    double rx = W / vw;
    double ry = H / vh;
    if (ctx.zoom.keepAspect == 0) {
        rx = ry = std::min(rx, ry);
    }
    const int w = static_cast<int>(300 * rx);
    const int h = static_cast<int>(120 * ry);
    const QRectF where(QPointF(1.0 - w / W, 1.0 - h / H), QPointF(1.0, 1.0));
    ctx.renderer->Engine()->SetOverlay(bitmap, where, 0.8f);
    return true;
}

int HideOverlayText(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (D3DPresentEngine* engine = EngineOf(ctx)) {
        engine->ClearOverlay();
    }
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

bool SaveSnapshot(PlayerContext& ctx, const std::string& path, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    QImage image;
    {
        ContextLock lock(ctx);
        D3DPresentEngine* engine = EngineOf(ctx);
        if (engine == nullptr) {
            return fail("no movie is open");
        }
        image = engine->GetCurrentImage();
    }
    if (image.isNull()) {
        return fail("no picture is shown");
    }
    // The picture is this call's own copy: encoding and writing it needs no
    // lock. It is encoded in memory first, so that every byte of the file
    // goes through the all-or-nothing writer: a full disk or a pulled card
    // leaves nothing under the final name and says why.
    const bool png = QString::fromStdString(path).endsWith(".png", Qt::CaseInsensitive);
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, png ? "png" : "jpeg");
        if (!png) {
            writer.setQuality(95);
        }
        if (!writer.write(image)) {
            return fail("cannot encode the picture: " + writer.errorString().toStdString());
        }
    }
    playcore::AtomicOutputFile file;
    if (!file.Open(path) || !file.Write(encoded.constData(), static_cast<size_t>(encoded.size())) ||
        !file.Commit()) {
        return fail(file.error());
    }
    return true;
}

int Repaint(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (!DisplayReady(ctx)) {
        return 0;
    }
    ctx.renderer->Repaint();
    return 1;
}

} // namespace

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
    return std::llround(static_cast<double>(t) / (static_cast<double>(ctx.framePeriod) * 10000.0));
}

float SpeedRate(int* code, int currentCode, bool reverseCapable) {
    switch (*code) {
    case 4:
        return 4.0f;
    case 2:
        return 2.0f;
    case -2:
        return reverseCapable ? -2.0f : 0.5f;
    case -4:
        return reverseCapable ? -4.0f : 0.25f;
    case -1:
        if (reverseCapable) {
            return -1.0f;
        }
        if (currentCode == -2) {
            *code = 1;
            return 1.0f;
        }
        if (currentCode == 1) {
            *code = -2;
            return 0.5f;
        }
        return 1.0f;
    default:
        return 1.0f;
    }
}

bool ComputeZoomRect(const ZoomRect& client, const ZoomPan& zoom, int videoWidth, int videoHeight,
                     ZoomRect* out) {
    ZoomRect r = client;
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    if (cw <= 0 || ch <= 0) {
        return false;
    }
    if (zoom.zoom == 0.0f) {
        if (zoom.keepAspect == 0) {
            return false; // nothing set
        }
        // Keep-aspect without a zoom: the whole view, letterboxed.
    } else {
        const float z = zoom.zoom;
        const int h = static_cast<int>(static_cast<float>(cw) * (z - 1.0f));
        const float fx = static_cast<float>(zoom.pointX) / static_cast<float>(cw);
        const int right = client.right + static_cast<int>((1.0f - fx) * static_cast<float>(h));
        const int left = client.left - static_cast<int>(fx * static_cast<float>(h));
        const int v = static_cast<int>(static_cast<float>(ch) * (z - 1.0f));
        const float fy = static_cast<float>(zoom.pointY) / static_cast<float>(ch);
        const int bottom = client.bottom + static_cast<int>((1.0f - fy) * static_cast<float>(v));
        const int top = client.top - static_cast<int>(fy * static_cast<float>(v));
        if (right < left || bottom < top) {
            return false;
        }
        r = {left + zoom.panX, top + zoom.panY, right + zoom.panX, bottom + zoom.panY};
    }
    if (zoom.keepAspect != 0 && videoWidth > 0 && videoHeight > 0) {
        const double videoAspect = static_cast<double>(videoWidth) / videoHeight;
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        if (static_cast<double>(cw) / ch > videoAspect) {
            const int nw = static_cast<int>(h * videoAspect);
            r.left += (w - nw) / 2;
            r.right = r.left + nw;
        } else {
            const int nh = static_cast<int>(w / videoAspect);
            r.top += (h - nh) / 2;
            r.bottom = r.top + nh;
        }
        r.right += 2;
        r.bottom += 2;
    }
    *out = r;
    return true;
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
    return ops;
}

} // namespace player
