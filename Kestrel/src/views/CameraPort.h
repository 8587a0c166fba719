// What the movie views, their inertia threads, the controller pad and the
// main window ask of one camera's player context. The player contexts
// implement it; until a recording is open the main window hands out a camera
// without a movie, which refuses every drag. DragBy, EndDrag, ResetView and
// Repaint may be called from the inertia and pad threads: implementations
// take the context's lock.
//
// Every drag is a series of DragBy calls closed by EndDrag: a mouse move is
// one DragBy with the movement since the previous mouse message, then
// EndDrag; a pad step is a 30-pixel DragBy, then EndDrag; a fling passes its
// accumulated amounts every 30 ms and ends the drag once when it dies out.
// The sphere measures each DragBy from the orientation of the last EndDrag;
// the other modes add every DragBy to their offsets.
#pragma once

#include <player/CMoment.h>
#include <player/PlayState.h>

namespace kestrel {

// A zoom step of the enlarge state at a point of the view.
struct ZoomRequest {
    int displayMode = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    int clickX = 0;
    int clickY = 0;
    float zoom = 1.0f; // the new factor: 1, 2 or 3
    bool fullScreen = false;
    bool keepAspect = true;
};

class CameraPort {
public:
    virtual ~CameraPort() = default;

    virtual bool HoldsMovie() const = 0;
    virtual player::PlayState PlayState() const = 0;
    // -4, -2, 1, 2, 4 (1 normal speed).
    virtual int SpeedCode() const = 0;
    // Turns the view by a pixel movement, keeping only its larger axis (equal
    // magnitudes keep the horizontal one); false when refused.
    virtual bool DragBy(int dx, int dy) = 0;
    // Commits the drag: the next one starts from the current view.
    virtual void EndDrag() = 0;
    virtual void ResetView() = 0;
    virtual void Repaint() = 0;
    // The context shows the main camera in display mode 1 to 4, or the flat
    // view (5).
    virtual void SetDisplayMode(int mode) {}
    // The view was re-sized, re-placed or given a new display mode: drags are
    // scaled by the client height from now on, and the cameras take the
    // client size as their aspect (modes 1 and 2 also the keep-aspect flag).
    virtual void RefreshViewParameters(int displayMode, int width, int height, bool keepAspect) {}
    // Applies the stored 2D zoom and pan again (the window was restored).
    virtual void ReapplyZoom() {}
    virtual void Play() {}
    virtual void Pause() {}
    virtual void Stop() {}
    // Zooms toward the clicked point; the record takes the new factor.
    virtual void ApplyZoom(const ZoomRequest& request, player::CMoment& moment) {
        moment.zoom = request.zoom;
    }
};

// A camera with no movie open: nothing to turn, draw or play.
class NoMovieCamera final : public CameraPort {
public:
    bool HoldsMovie() const override { return false; }
    player::PlayState PlayState() const override { return player::PlayState::Closed; }
    int SpeedCode() const override { return 1; }
    bool DragBy(int, int) override { return false; }
    void EndDrag() override {}
    void ResetView() override {}
    void Repaint() override {}
};

} // namespace kestrel
