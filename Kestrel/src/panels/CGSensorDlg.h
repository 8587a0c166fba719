// The acceleration graph under the video: the whole recording's three
// acceleration values as bars, its events as markers and a white cursor at
// the frame being played. A left click asks the main window for the
// previous event (UM_GRAPH_CLICK), a right click for the next one
// (UM_GRAPH_RCLICK).
//
// The static part is painted once per recording, channel-flag change, camera
// change or size into an image; a position update only moves the cursor and
// repaints the two columns concerned.
//
// The graph reads the samples of the track in use and their classification,
// both owned by the sensor displays and replaced only on the user-interface
// thread (commit, release); it changes neither.
#pragma once

#include "panels/SensorGraphPainter.h"

#include <playcore/ClassifiedTrack.h>
#include <playcore/EventClassifier.h>
#include <playcore/SensorSlot.h>

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>

namespace playcore {
class SensorTrack;
}

namespace kestrel {

class UiResources;

class CGSensorDlg : public QWidget {
    Q_OBJECT
public:
    // Clicks are posted to `messageTarget` (the main window).
    CGSensorDlg(QWidget* parent, const UiResources& ui, QObject* messageTarget);

    // The track whose samples are graphed (the loaded flag) and its
    // classified samples, whose markers are drawn; null when the track is
    // released. Both must outlive the graph's use of them or be replaced
    // first.
    void SetTrack(const playcore::SensorTrack* track, const playcore::ClassifiedTrack* events);
    bool loaded() const { return track_ != nullptr; }

    void SetChannelFlags(const playcore::EventChannelFlags& flags);
    const playcore::EventChannelFlags& channelFlags() const { return flags_; }

    // The camera graphed (0 main, 1 rear) and the frame counts of both
    // recordings: the time factor lines the timelines up.
    void SelectCamera(int camera, int64_t mainFrames, int64_t rearFrames);
    int camera() const { return camera_; }
    double timeFactor() const { return timeFactor_; }

    // The step values of channels 0..2 (0.2 until a header gives its own).
    void ApplyCommit(const playcore::SensorCommit& commit);
    const double (&stepValues() const)[3] { return steps_; }

    // The position update: the cursor at `frame` of `frameCount` frames.
    // Repaints the old and new cursor columns at once.
    void SetPosition(int64_t frame, int64_t frameCount);
    int64_t currentFrame() const { return frame_; }
    int64_t frameCount() const { return frameCount_; }
    void SetLeftMargin(int margin);
    int leftMargin() const { return leftMargin_; }

    // Forces the static image to be painted again (the samples changed).
    void Invalidate();

    // The whole graph as drawn now (static image and cursor).
    QImage Render();
    // The static image, painted again first when it is out of date.
    const QImage& StaticImage();
    // The cursor's x for the current position.
    int CursorColumn() const;
    // Marker points of the last static image, per channel.
    const std::array<std::vector<GraphMarkerPoint>, playcore::kEventChannelCount>&
    markerPoints() const {
        return points_;
    }
    const SensorGraphPainter& painter() const { return painter_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void RepaintColumns(int a, int b);

    SensorGraphPainter painter_;
    QObject* target_;
    const playcore::SensorTrack* track_ = nullptr;
    const playcore::ClassifiedTrack* events_ = nullptr;
    playcore::EventChannelFlags flags_;
    int camera_ = 0;
    double timeFactor_ = 1.0;
    double steps_[3] = {0.2, 0.2, 0.2};
    int leftMargin_ = 50;
    int64_t frame_ = 0;
    int64_t frameCount_ = 0;
    bool dirty_ = true;
    QImage static_;
    std::array<std::vector<GraphMarkerPoint>, playcore::kEventChannelCount> points_;
};

} // namespace kestrel
