// The video window of a player context: the widget that the present engine
// of the open session draws into, and the event window that receives the
// context's messages (PlayerEvent, WM_APP + n). The movie view holds it as a
// child filling the view and sees those messages, and its input, through an
// event filter; a window that derives from it (the tests' window) may take
// the messages in OnPlayerMessage instead.
//
// The picture is drawn straight into a native window of its own (an OpenGL
// surface held in a window container that fills this widget) and shown by
// one buffer swap: one full-window pass per picture. An OpenGL widget would
// draw into its framebuffer and have the widget stack composite that again,
// which on a software renderer costs more than the drawing itself. The native
// window's mouse, wheel and key input is handed on to this widget, so event
// filters on it see what the user does; grab() and render() of the widget
// show the picture drawn again off screen.
#pragma once

#include "player/PlayerMessages.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QOpenGLContext;
class QOffscreenSurface;
class QWindow;

namespace player {

class D3DPresentEngine;
class VideoSurface;

class CVideoWindow : public QWidget {
public:
    explicit CVideoWindow(QWidget* parent = nullptr);
    ~CVideoWindow() override;

    // UI thread. The engine's GL resources are made (and freed) in this
    // window's context.
    void AttachEngine(D3DPresentEngine* engine);
    void DetachEngine(D3DPresentEngine* engine);
    D3DPresentEngine* Engine() const { return engine_; }
    bool GLReady() const { return glReady_; }

    // Runs on the UI thread after the window took a new size, before it draws
    // at that size: whatever was placed in window pixels (the picture's
    // destination) is placed again for the new size.
    void SetResizeHandler(std::function<void()> handler) { resized_ = std::move(handler); }

    // Queued from the engine onto the UI thread.
    void EngineFrameReady();
    void EngineRelease();

    // What the window shows, drawn again off screen at the window's size in
    // device pixels (UI thread); null without OpenGL. With `showWaiting` a
    // picture that waits to be shown is shown first; without, the picture
    // drawn now is the one on screen, whatever arrived since.
    QImage GrabFrame(bool showWaiting = true);
    // Pictures drawn to the screen so far, each one full-window pass and one
    // buffer swap.
    int64_t ScreenPasses() const { return screenPasses_; }
    // The native window the picture is drawn into.
    QWindow* NativeSurface() const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // A message posted by the player context (WM_APP + n).
    virtual void OnPlayerMessage(const PlayerEvent& message);

private:
    friend class VideoSurface;
    // Makes the context current on the native window when it can be drawn
    // on, else on an off-screen surface; creates the context and the
    // engine's GL resources on first use. False without OpenGL.
    bool MakeCurrent(bool onScreen);
    void DoneCurrent();
    bool OnScreen() const;
    // Draws the engine's newest picture (or black) and swaps.
    void Render();
    void ReleaseEngineGL();

    D3DPresentEngine* engine_ = nullptr;
    VideoSurface* surface_ = nullptr; // owned by the container
    QWidget* container_ = nullptr;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> offscreen_;
    bool glReady_ = false;
    bool glFailed_ = false;
    int64_t screenPasses_ = 0;
    std::function<void()> resized_;
};

} // namespace player
