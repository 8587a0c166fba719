/*
 * Holds decoded frames and draws them with OpenGL into the video window. PresentSample queues a
 * sample under lock_, or parks it in skipped_ when the present interval passes it over, and posts
 * a call to the window. The window then calls PaintGL in its own thread. PaintGL takes the whole
 * queue, uploads only the newest frame, hands every sample back through sampleFree, and draws the
 * scene plus an optional colour-keyed overlay. GL objects are made in InitializeGL and freed in
 * ReleaseGL, and every GL step expects the window's context to be current. WaitUntilDrawn lets
 * another thread block on drained_ until the queue has been emptied.
 */
#include "player/D3DPresentEngine.h"

#include "PresentTrace.h"
#include "player/CVideoWindow.h"
#include "player/CrossThread.h"
#include "player/FrameColor.h"

#include <QMetaObject>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>

#include <chrono>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace player {

namespace {

// Passes position (already in clip space) and texture coordinate straight through; locations 0 and
// 1 match the setAttributeBuffer calls in DrawOverlay.
const char* kOverlayVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
out vec2 uv;
void main() {
    uv = texCoord;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// Texels whose r+g+b is under 0.02 are discarded and the rest take the uniform alpha, so the
// overlay image's own alpha channel plays no part.
const char* kOverlayFragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D overlay;
uniform float alpha;
out vec4 color;
void main() {
    vec4 c = texture(overlay, uv);
    // Black is the colour key: transparent.
    if (c.r + c.g + c.b < 0.02) discard;
    color = vec4(c.rgb, alpha);
}
)";

} // namespace

D3DPresentEngine::D3DPresentEngine(CVideoWindow* window) : window_(window) {}

D3DPresentEngine::~D3DPresentEngine() {
    // The owner has detached the engine from the window (GL released); give
    // back whatever is still waiting so the pool sees its samples again.
    DropPending();
    ReleaseSkipped();
}

std::vector<std::unique_ptr<VideoSample>>
D3DPresentEngine::CreateVideoSamples(const VideoFormat& format) {
    // The result holds all or nothing: an unsupported format or a failed allocation returns an
    // empty vector, and an unsupported format leaves format_ untouched.
    std::vector<std::unique_ptr<VideoSample>> samples;
    if (!AcceptsFormat(format.pixelFormat)) {
        return samples;
    }
    {
        std::lock_guard lock(lock_);
        format_ = format;
    }
    for (int i = 0; i < 2; ++i) {
        auto s = std::make_unique<VideoSample>();
        s->frame = av_frame_alloc();
        if (s->frame == nullptr) {
            samples.clear();
            return samples;
        }
        samples.push_back(std::move(s));
    }
    return samples;
}

void D3DPresentEngine::ReleaseResources() {}

bool D3DPresentEngine::AcceptsFormat(int pixelFormat) const {
    return pixelFormat == AV_PIX_FMT_YUV420P || pixelFormat == AV_PIX_FMT_YUVJ420P ||
           pixelFormat == AV_PIX_FMT_NV12;
}

// presentCounter_ cycles modulo presentInterval_, and only a count of 0 is queued. With interval 2
// the samples go queued, skipped, queued, skipped. A null sample also advances the counter but
// only asks for a repaint.
HResult D3DPresentEngine::PresentSample(VideoSample* sample, bool late) {
    {
        std::lock_guard lock(lock_);
        const int c = presentCounter_;
        presentCounter_ = (c + 1) % presentInterval_;
        if (sample == nullptr) {
            repaintWanted_ = true; // present the last picture again
        } else if (c % presentInterval_ != 0) {
            // Skipped samples are not freed here; the posted EngineRelease call on the window's
            // thread returns them through ReleaseSkipped.
            skipped_.push_back(sample);
            {
                std::lock_guard s(statsLock_);
                ++stats_.dropped;
            }
            RequestRelease();
            return kOk;
        } else {
            pending_.push_back({sample, late});
        }
    }
    RequestPaint();
    return kOk;
}

// window_ reads null once the engine has been detached, and then no call is posted; otherwise
// EngineFrameReady runs later in the window's thread.
void D3DPresentEngine::RequestPaint() {
    CVideoWindow* w = window_.load();
    if (w == nullptr) {
        return;
    }
    PostCall(w, [w] { w->EngineFrameReady(); });
}

void D3DPresentEngine::RequestRelease() {
    CVideoWindow* w = window_.load();
    if (w == nullptr) {
        return;
    }
    PostCall(w, [w] { w->EngineRelease(); });
}

void D3DPresentEngine::ResetPresentCounter() {
    std::lock_guard lock(lock_);
    presentCounter_ = 0;
}

// Values below 1 become 1, so the modulo in PresentSample never divides by zero; resetting the
// counter makes the next sample the one presented.
void D3DPresentEngine::SetPresentInterval(int n) {
    std::lock_guard lock(lock_);
    presentInterval_ = n < 1 ? 1 : n;
    presentCounter_ = 0;
}

int D3DPresentEngine::PresentInterval() const {
    std::lock_guard lock(lock_);
    return presentInterval_;
}

PixelRect D3DPresentEngine::DestinationRect() const {
    std::lock_guard lock(lock_);
    return destination_;
}

void D3DPresentEngine::SetDestinationRect(const PixelRect& rect) {
    std::lock_guard lock(lock_);
    destination_ = rect;
}

void D3DPresentEngine::SetOverlay(const QImage& image, const QRectF& where, float alpha) {
    {
        std::lock_guard lock(lock_);
        overlay_ = image;
        overlayRect_ = where;
        overlayAlpha_ = alpha;
        overlayDirty_ = true;
        repaintWanted_ = true;
    }
    RequestPaint();
}

void D3DPresentEngine::ClearOverlay() {
    {
        std::lock_guard lock(lock_);
        overlay_ = QImage();
        overlayDirty_ = true;
        repaintWanted_ = true;
    }
    RequestPaint();
}

QImage D3DPresentEngine::GetCurrentImage() {
    CVideoWindow* window = window_.load();
    if (window == nullptr) {
        return {};
    }
    // The picture on screen: one that arrived since is not taken first, so
    // the frame the caller read from the window is the one saved.
    QImage image = window->GrabFrame(false);
    if (image.isNull()) {
        return image;
    }
    // At the window's size, in window pixels.
    if (image.size() != window->size()) {
        image = image.scaled(window->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

PresentStats D3DPresentEngine::Stats() const {
    std::lock_guard lock(statsLock_);
    return stats_;
}

bool D3DPresentEngine::NeedsPaint() const {
    std::lock_guard lock(lock_);
    return !pending_.empty() || repaintWanted_;
}

bool D3DPresentEngine::HasPending() const {
    std::lock_guard lock(lock_);
    return !pending_.empty();
}

// Returns true if pending_ became empty within limit and false on timeout; PaintGL and DropPending
// notify drained_ after emptying the queue.
bool D3DPresentEngine::WaitUntilDrawn(std::chrono::milliseconds limit) const {
    std::unique_lock lock(lock_);
    return drained_.wait_for(lock, limit, [&] { return pending_.empty(); });
}

// Swapping under the lock and calling sampleFree after it means the callback never runs while
// lock_ is held.
void D3DPresentEngine::ReleaseSkipped() {
    std::deque<VideoSample*> skipped;
    {
        std::lock_guard lock(lock_);
        skipped.swap(skipped_);
    }
    for (VideoSample* s : skipped) {
        if (sampleFree) {
            sampleFree(s);
        }
    }
}

void D3DPresentEngine::DropPending() {
    std::deque<Pending> pending;
    {
        std::lock_guard lock(lock_);
        pending.swap(pending_);
    }
    // Wakes any WaitUntilDrawn caller, since the queue is now empty even though nothing was drawn.
    drained_.notify_all();
    for (const Pending& p : pending) {
        if (sampleFree) {
            sampleFree(p.sample);
        }
    }
}

// Marking the overlay dirty makes DrawOverlay rebuild its texture in the new context.
void D3DPresentEngine::InitializeGL() {
    glReady_ = true;
    sceneReady_ = scene_.initializeGL();
    overlayDirty_ = true;
}

// Does nothing if GL was never set up. Clearing hasFrame_ makes Draw show black until a frame is
// uploaded again.
void D3DPresentEngine::ReleaseGL() {
    if (!glReady_) {
        return;
    }
    scene_.releaseGL();
    uploader_.Release();
    overlayTexture_.reset();
    overlayBuffer_.reset();
    overlayVao_.reset();
    overlayProgram_.reset();
    glReady_ = false;
    sceneReady_ = false;
    hasFrame_ = false;
}

bool D3DPresentEngine::Upload(VideoSample* sample) {
    const AVFrame* f = sample->frame;
    if (f == nullptr || f->data[0] == nullptr) {
        return false;
    }
    bool ok = false;
    const YuvColor color = FrameColor(*f);
    // NV12 carries two planes (Y and interleaved chroma); the other accepted formats, YUV420P and
    // YUVJ420P, carry three.
    if (f->format == AV_PIX_FMT_NV12) {
        ok = uploader_.UploadNv12(f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->width,
                                  f->height, color);
    } else {
        ok = uploader_.UploadYuv420p(f->data[0], f->linesize[0], f->data[1], f->linesize[1],
                                     f->data[2], f->linesize[2], f->width, f->height, color);
    }
    if (ok) {
        scene_.setFrameTextures(uploader_.Textures());
        hasFrame_ = true;
        ++uploads_;
        // Time and serial are recorded only for a frame that reached the textures, so they
        // describe the picture actually shown.
        lastPresentedTime_ = sample->time;
        lastPresentedSerial_ = sample->serial;
    }
    return ok;
}

// Example: three pending samples means the newest is uploaded, all three are handed back,
// presented rises by 1 and dropped by 2. Without GL nothing is uploaded, but the samples are still
// handed back and the extras still counted as dropped.
void D3DPresentEngine::PaintGL(int width, int height, qreal devicePixelRatio) {
    const auto start = std::chrono::steady_clock::now();
    std::deque<Pending> pending;
    PixelRect dest;
    {
        std::lock_guard lock(lock_);
        pending.swap(pending_);
        dest = destination_;
        repaintWanted_ = false;
    }
    drained_.notify_all();
    bool drewNew = false;
    bool late = false;
    if (!pending.empty() && glReady_) {
        // Only the newest picture is shown; older ones were superseded.
        drewNew = Upload(pending.back().sample);
        late = pending.back().late;
    }
    // Samples are handed back only after Upload has read from the newest one.
    for (size_t i = 0; i < pending.size(); ++i) {
        if (sampleFree) {
            sampleFree(pending[i].sample);
        }
    }
    Draw(width, height, devicePixelRatio, dest);
    if (drewNew) {
        TracePresentedPicture(this, lastPresentedTime_.load());
    }
    // The time covers upload and draw, and it is kept only when a new frame was shown.
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::lock_guard s(statsLock_);
    if (drewNew) {
        ++stats_.presented;
        if (late) {
            ++stats_.late;
        }
        stats_.drawMs.push_back(ms);
    }
    if (pending.size() > 1) {
        stats_.dropped += static_cast<int64_t>(pending.size() - 1);
    }
}

void D3DPresentEngine::DrawCurrent(int width, int height, qreal devicePixelRatio) {
    PixelRect dest;
    {
        std::lock_guard lock(lock_);
        dest = destination_;
    }
    Draw(width, height, devicePixelRatio, dest);
}

// width and height are in logical pixels and are scaled by the ratio to get the viewport. With no
// current context nothing is drawn. The overlay is drawn even when there is no frame yet.
void D3DPresentEngine::Draw(int width, int height, qreal devicePixelRatio, const PixelRect& dest) {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    QOpenGLExtraFunctions* gl = ctx != nullptr ? ctx->extraFunctions() : nullptr;
    const int pw = static_cast<int>(width * devicePixelRatio);
    const int ph = static_cast<int>(height * devicePixelRatio);
    if (gl != nullptr) {
        gl->glViewport(0, 0, pw, ph);
        gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (sceneReady_ && hasFrame_) {
            PixelRect d = dest;
            // An empty or inverted rect means the whole view. Otherwise it is scaled:
            // (10,20,110,220) at ratio 1.5 becomes (15,30,165,330).
            if (d.right <= d.left || d.bottom <= d.top) {
                d = PixelRect{}; // the whole view
            } else if (devicePixelRatio != 1.0) {
                d = {static_cast<int>(d.left * devicePixelRatio),
                     static_cast<int>(d.top * devicePixelRatio),
                     static_cast<int>(d.right * devicePixelRatio),
                     static_cast<int>(d.bottom * devicePixelRatio)};
            }
            scene_.draw(pw, ph, d);
        }
        DrawOverlay(pw, ph);
    }
}

void D3DPresentEngine::DrawOverlay(int width, int height) {
    QImage image;
    QRectF where;
    float alpha = 0.8f;
    bool dirty = false;
    {
        // Copying the overlay state under the lock and clearing the dirty flag here means a
        // SetOverlay that arrives during drawing is picked up on the next paint.
        std::lock_guard lock(lock_);
        image = overlay_;
        where = overlayRect_;
        alpha = overlayAlpha_;
        dirty = overlayDirty_;
        overlayDirty_ = false;
    }
    // A cleared overlay frees its texture at once.
    if (image.isNull()) {
        overlayTexture_.reset();
        return;
    }
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    // The program is built on first use; if compiling or linking fails it is reset to null, so the
    // next paint tries again.
    if (!overlayProgram_) {
        overlayProgram_ = std::make_unique<QOpenGLShaderProgram>();
        if (!overlayProgram_->addShaderFromSourceCode(QOpenGLShader::Vertex, kOverlayVertex) ||
            !overlayProgram_->addShaderFromSourceCode(QOpenGLShader::Fragment, kOverlayFragment) ||
            !overlayProgram_->link()) {
            overlayProgram_.reset();
            return;
        }
        overlayVao_ = std::make_unique<QOpenGLVertexArrayObject>();
        overlayVao_->create();
        overlayBuffer_ = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
        overlayBuffer_->create();
    }
    // The texture is rebuilt only when the image changed or none exists yet.
    if (dirty || !overlayTexture_) {
        overlayTexture_ = std::make_unique<QOpenGLTexture>(
            image.convertToFormat(QImage::Format_RGBA8888), QOpenGLTexture::DontGenerateMipMaps);
        overlayTexture_->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
        overlayTexture_->setWrapMode(QOpenGLTexture::ClampToEdge);
    }
    // Fractions of the view (origin top left) to clip space.
    const float x0 = static_cast<float>(where.left() * 2.0 - 1.0);
    const float x1 = static_cast<float>(where.right() * 2.0 - 1.0);
    const float y0 = static_cast<float>(1.0 - where.top() * 2.0);
    const float y1 = static_cast<float>(1.0 - where.bottom() * 2.0);
    // Each vertex is x, y, u, v; the strip runs top-left, top-right, bottom-left, bottom-right,
    // with v = 0 at the top edge.
    const float vertices[] = {x0, y0, 0, 0, x1, y0, 1, 0, x0, y1, 0, 1, x1, y1, 1, 1};
    overlayVao_->bind();
    overlayBuffer_->bind();
    overlayBuffer_->allocate(vertices, sizeof(vertices));
    overlayProgram_->bind();
    overlayProgram_->enableAttributeArray(0);
    overlayProgram_->enableAttributeArray(1);
    overlayProgram_->setAttributeBuffer(0, GL_FLOAT, 0, 2, 4 * sizeof(float));
    overlayProgram_->setAttributeBuffer(1, GL_FLOAT, 2 * sizeof(float), 2, 4 * sizeof(float));
    overlayProgram_->setUniformValue("overlay", 0);
    overlayProgram_->setUniformValue("alpha", alpha);
    // The viewport is set again in device pixels, and blending is switched off afterwards so later
    // drawing in the context does not inherit it.
    gl->glViewport(0, 0, width, height);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl->glActiveTexture(GL_TEXTURE0);
    overlayTexture_->bind();
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    overlayTexture_->release();
    gl->glDisable(GL_BLEND);
    overlayProgram_->release();
    overlayBuffer_->release();
    overlayVao_->release();
}

} // namespace player
