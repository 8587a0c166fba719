// What a movie view calls on its owner, the main window: the context menu,
// the click zoom, the end and ready reports of its player context, the
// double-click routine, and the keep-aspect flag the view hands its camera.
#pragma once

#include <QPoint>
#include <cstdint>

namespace kestrel {

class MovieViewOwner {
public:
    virtual ~MovieViewOwner() = default;
    virtual void OnViewMenu(QPoint globalPos, int camera) = 0;
    virtual void OnViewZoom(int camera, QPoint point) = 0;
    virtual void OnViewEnd(int camera) = 0;
    virtual void OnViewReady(int camera) = 0;
    virtual void OnViewDoubleClick(int camera) = 0;
    // Step mode of the camera's context: UM_STEP_FRAME (lParam = frame) or
    // UM_STEP_END (lParam = frame count).
    virtual void OnPlayerStep(int message, std::int64_t lParam) {}
    // The main window's keep-aspect flag (off only while a still picture is
    // captured): the split and round views letterbox the picture while it is on.
    virtual bool KeepAspect() const { return true; }
};

} // namespace kestrel
