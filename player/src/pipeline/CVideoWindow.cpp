#include "player/CVideoWindow.h"

#include "player/D3DPresentEngine.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QSurfaceFormat>
#include <QWindow>

namespace player {

namespace {

QSurfaceFormat SurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSwapInterval(0);
    return format;
}

void ClearBlack(QOpenGLContext* context) {
    QOpenGLFunctions* f = context->functions();
    f->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

} // namespace

// The native window the picture is drawn into. It draws when the window
// system shows it and hands its input on to the video window.
class VideoSurface : public QWindow {
public:
    explicit VideoSurface(CVideoWindow* owner) : owner_(owner) {
        setSurfaceType(QSurface::OpenGLSurface);
        setFormat(SurfaceFormat());
        // Keyboard focus stays with the widgets around it.
        setFlag(Qt::WindowDoesNotAcceptFocus);
    }

protected:
    void exposeEvent(QExposeEvent*) override {
        if (isExposed()) {
            owner_->Render();
        }
    }
    void resizeEvent(QResizeEvent*) override {
        if (isExposed()) {
            owner_->Render();
        }
    }
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Enter:
        case QEvent::Leave:
            // The window fills the video window, so positions coincide.
            QCoreApplication::sendEvent(owner_, e);
            if (e->type() == QEvent::MouseButtonPress) {
                const auto* m = static_cast<QMouseEvent*>(e);
                if (m->button() == Qt::RightButton) {
                    QContextMenuEvent menu(QContextMenuEvent::Mouse, m->position().toPoint(),
                                           m->globalPosition().toPoint(), m->modifiers());
                    QCoreApplication::sendEvent(owner_, &menu);
                }
            }
            return true;
        default:
            return QWindow::event(e);
        }
    }

private:
    CVideoWindow* owner_;
};

CVideoWindow::CVideoWindow(QWidget* parent) : QWidget(parent) {
    setMinimumSize(16, 16);
    setAttribute(Qt::WA_OpaquePaintEvent);
    surface_ = new VideoSurface(this);
    container_ = QWidget::createWindowContainer(surface_, this);
    container_->setGeometry(rect());
    // Input reaches this widget through the surface, not the container.
    container_->setFocusPolicy(Qt::NoFocus);
}

CVideoWindow::~CVideoWindow() {
    // Sessions should be closed before their window goes; if one is not,
    // its engine stops sending work here.
    if (engine_ != nullptr) {
        D3DPresentEngine* engine = engine_;
        DetachEngine(engine);
        engine->DetachWindow();
    }
    // The native window goes first, so that nothing it reports reaches a
    // half-destroyed video window.
    delete container_;
    container_ = nullptr;
    surface_ = nullptr;
    if (context_ != nullptr) {
        context_->doneCurrent();
    }
    context_.reset();
}

QWindow* CVideoWindow::NativeSurface() const {
    return surface_;
}

bool CVideoWindow::OnScreen() const {
    return surface_ != nullptr && isVisible() && surface_->handle() != nullptr &&
           surface_->isExposed();
}

bool CVideoWindow::MakeCurrent(bool onScreen) {
    if (glFailed_) {
        return false;
    }
    if (context_ == nullptr) {
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(SurfaceFormat());
        offscreen_ = std::make_unique<QOffscreenSurface>();
        offscreen_->setFormat(SurfaceFormat());
        offscreen_->create();
        if (!context_->create() || !offscreen_->isValid()) {
            glFailed_ = true;
            context_.reset();
            offscreen_.reset();
            return false;
        }
        connect(context_.get(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
            if (engine_ != nullptr && glReady_) {
                engine_->ReleaseGL();
            }
            glReady_ = false;
        });
    }
    const bool ok = onScreen && OnScreen() ? context_->makeCurrent(surface_)
                                           : context_->makeCurrent(offscreen_.get());
    if (!ok) {
        return false;
    }
    if (!glReady_) {
        glReady_ = true;
        if (engine_ != nullptr) {
            engine_->InitializeGL();
        }
    }
    return true;
}

void CVideoWindow::DoneCurrent() {
    if (context_ != nullptr) {
        context_->doneCurrent();
    }
}

void CVideoWindow::AttachEngine(D3DPresentEngine* engine) {
    if (engine_ == engine) {
        return;
    }
    if (engine_ != nullptr) {
        DetachEngine(engine_);
    }
    engine_ = engine;
    if (glReady_ && engine_ != nullptr && MakeCurrent(false)) {
        engine_->InitializeGL();
        DoneCurrent();
    }
    if (OnScreen()) {
        Render();
    }
}

void CVideoWindow::DetachEngine(D3DPresentEngine* engine) {
    if (engine_ != engine || engine == nullptr) {
        return;
    }
    ReleaseEngineGL();
    engine_ = nullptr;
    if (OnScreen()) {
        Render();
    }
}

void CVideoWindow::ReleaseEngineGL() {
    if (glReady_ && engine_ != nullptr && MakeCurrent(false)) {
        engine_->ReleaseGL();
        DoneCurrent();
    }
}

void CVideoWindow::Render() {
    if (!OnScreen() || !MakeCurrent(true)) {
        return;
    }
    context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER, context_->defaultFramebufferObject());
    if (engine_ != nullptr) {
        engine_->PaintGL(surface_->width(), surface_->height(), surface_->devicePixelRatio());
    } else {
        ClearBlack(context_.get());
    }
    context_->swapBuffers(surface_);
    DoneCurrent();
    ++screenPasses_;
}

void CVideoWindow::EngineFrameReady() {
    if (engine_ == nullptr) {
        return;
    }
    if (OnScreen()) {
        // Drawn at once: a posted update would be paced by the screen's
        // refresh and hold the next picture back. Each picture asks once,
        // but one paint may already have taken two: nothing new, no pass.
        if (engine_->NeedsPaint()) {
            Render();
        }
        return;
    }
    // Not on screen: nothing will paint, so hand the samples back now
    // instead of stalling the pipeline (the newest picture is still
    // uploaded, so that it is there when the window shows again).
    engine_->ReleaseSkipped();
    if (!engine_->HasPending()) {
        return;
    }
    if (MakeCurrent(false)) {
        engine_->PaintGL(1, 1, 1.0);
        DoneCurrent();
    } else {
        engine_->DropPending();
    }
}

void CVideoWindow::EngineRelease() {
    if (engine_ != nullptr) {
        engine_->ReleaseSkipped();
    }
}

QImage CVideoWindow::GrabFrame(bool showWaiting) {
    if (showWaiting && engine_ != nullptr && engine_->HasPending()) {
        EngineFrameReady(); // what is waiting is shown first
    }
    if (!MakeCurrent(false)) {
        return {};
    }
    const qreal dpr = devicePixelRatioF();
    const int pw = qMax(1, static_cast<int>(width() * dpr));
    const int ph = qMax(1, static_cast<int>(height() * dpr));
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QImage image;
    {
        QOpenGLFramebufferObject fbo(pw, ph, format);
        if (fbo.isValid() && fbo.bind()) {
            if (engine_ != nullptr) {
                engine_->DrawCurrent(width(), height(), dpr);
            } else {
                ClearBlack(context_.get());
            }
            image = fbo.toImage();
            fbo.release();
        }
    }
    DoneCurrent();
    return image;
}

void CVideoWindow::paintEvent(QPaintEvent*) {
    QPoint offset;
    if (redirected(&offset) == nullptr) {
        return; // on screen the native window covers this widget
    }
    // grab() or render(): the picture, drawn again.
    QPainter p(this);
    const QImage image = GrabFrame();
    if (image.isNull()) {
        p.fillRect(rect(), Qt::black);
    } else {
        p.drawImage(rect(), image);
    }
}

void CVideoWindow::resizeEvent(QResizeEvent* e) {
    if (resized_) {
        resized_();
    }
    if (container_ != nullptr) {
        container_->setGeometry(rect());
    }
    QWidget::resizeEvent(e);
}

bool CVideoWindow::event(QEvent* e) {
    const int type = static_cast<int>(e->type());
    if (PlayerEvent::IsPlayerMessage(type)) {
        OnPlayerMessage(*static_cast<PlayerEvent*>(e));
        return true;
    }
    if (e->type() == QEvent::CursorChange && surface_ != nullptr) {
        surface_->setCursor(cursor());
    }
    return QWidget::event(e);
}

void CVideoWindow::OnPlayerMessage(const PlayerEvent& /*message*/) {}

} // namespace player
