/*
 * Widget for the acceleration graph. The setters mark the cached static image dirty and schedule a
 * repaint. StaticImage repaints that image lazily through the painter when it is dirty or the size
 * has changed, and refreshes the marker points at the same time. paintEvent copies the damaged
 * part of the image and overlays the one-pixel white cursor. SetPosition repaints only the old and
 * new cursor columns, so playback never repaints the static image.
 */
#include "panels/CGSensorDlg.h"

#include "panels/GraphGeometry.h"
#include "shell/AppMessage.h"

#include <playcore/SensorTrack.h>

#include <QMouseEvent>
#include <QPainter>

namespace kestrel {

CGSensorDlg::CGSensorDlg(QWidget* parent, const UiResources& ui, QObject* messageTarget)
    : QWidget(parent), painter_(ui), target_(messageTarget) {
    setObjectName(QStringLiteral("CGSensorDlg"));
    // paintEvent draws its background itself from the static image, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CGSensorDlg::SetTrack(const playcore::SensorTrack* track,
                           const playcore::ClassifiedTrack* events) {
    track_ = track;
    // The events are dropped together with the track, so markers are never drawn without their
    // samples.
    events_ = track != nullptr ? events : nullptr;
    Invalidate();
}

void CGSensorDlg::SetChannelFlags(const playcore::EventChannelFlags& flags) {
    // Only the draw and list flags are compared; a change limited to other fields is neither
    // stored nor repainted.
    if (flags.draw != flags_.draw || flags.list != flags_.list) {
        flags_ = flags;
        Invalidate();
    }
}

void CGSensorDlg::SelectCamera(int camera, int64_t mainFrames, int64_t rearFrames) {
    camera_ = camera;
    // Only camera 1 takes the rear frame count; any other value compares the main count with
    // itself.
    const double factor = TimeFactor(camera == 1 ? rearFrames : mainFrames, mainFrames);
    if (factor != timeFactor_) {
        timeFactor_ = factor;
        Invalidate();
    } else {
        update();
    }
}

void CGSensorDlg::ApplyCommit(const playcore::SensorCommit& commit) {
    commit.ApplySteps(steps_);
}

void CGSensorDlg::SetLeftMargin(int margin) {
    if (margin != leftMargin_) {
        leftMargin_ = std::max(0, margin);
        Invalidate();
    }
}

void CGSensorDlg::Invalidate() {
    dirty_ = true;
    update();
}

int CGSensorDlg::CursorColumn() const {
    return CursorX(leftMargin_, width() - leftMargin_, frame_, frameCount_, width());
}

void CGSensorDlg::SetPosition(int64_t frame, int64_t frameCount) {
    // When the frame change maps to the same column (many frames per pixel), nothing is repainted.
    const int before = CursorColumn();
    frame_ = frame;
    frameCount_ = std::max<int64_t>(0, frameCount);
    const int after = CursorColumn();
    if (before != after) {
        RepaintColumns(before, after);
    }
}

void CGSensorDlg::RepaintColumns(int a, int b) {
    // A hidden widget is not repainted; the next paintEvent draws the cursor at the current column
    // anyway.
    if (!isVisible()) {
        return;
    }
    QRegion region(QRect(a, 0, 1, height()));
    region += QRect(b, 0, 1, height());
    repaint(region);
}

const QImage& CGSensorDlg::StaticImage() {
    if (dirty_ || static_.size() != size()) {
        GraphScene scene;
        scene.client = size();
        scene.leftMargin = leftMargin_;
        scene.timeFactor = timeFactor_;
        if (track_ != nullptr) {
            scene.samples = &track_->accel();
            scene.frameMap = &track_->frameMap();
            scene.events = events_;
        }
        scene.flags = flags_;
        static_ = painter_.Paint(scene, &points_);
        dirty_ = false;
    }
    return static_;
}

QImage CGSensorDlg::Render() {
    // Copied so the cursor is never drawn into the cached static image.
    QImage image = StaticImage().copy();
    if (!image.isNull()) {
        QPainter p(&image);
        p.fillRect(QRect(CursorColumn(), 0, 1, image.height()), Qt::white);
    }
    return image;
}

void CGSensorDlg::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QImage& image = StaticImage();
    const QRect dirty = event->rect();
    if (!image.isNull()) {
        p.drawImage(dirty.topLeft(), image, dirty);
    }
    const int x = CursorColumn();
    // The cursor is drawn only when its column lies inside the damaged rectangle.
    if (x >= dirty.left() && x <= dirty.right()) {
        p.fillRect(QRect(x, 0, 1, height()), Qt::white);
    }
}

void CGSensorDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A left release posts the previous-event message and a right release the next-event one;
        // other buttons post nothing.
        PostAppMessage(target_, UM_GRAPH_CLICK, 0, 0);
    } else if (event->button() == Qt::RightButton) {
        PostAppMessage(target_, UM_GRAPH_RCLICK, 0, 0);
    }
    QWidget::mouseReleaseEvent(event);
}

void CGSensorDlg::resizeEvent(QResizeEvent* event) {
    // Only marked dirty: Qt repaints after a resize, and StaticImage also catches the size change.
    dirty_ = true;
    QWidget::resizeEvent(event);
}

} // namespace kestrel
