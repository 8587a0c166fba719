// Paints the static part of the acceleration graph into an image: the
// background strip tiled from the right, the bars of the three values (one
// stroke where a value's bar changes), the event markers with their labels
// and the translucent blocks of type 8. Bars and markers combine with what
// lies below them by OR-ing the colours, so overlapping strokes mix.
//
// The graph draws this once per recording, flag change or size and only the
// cursor on top of it per position update.
#pragma once

#include <playcore/AccelSample.h>
#include <playcore/ClassifiedTrack.h>
#include <playcore/EventList.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <vector>

namespace kestrel {

class UiResources;

// What one static image shows.
struct GraphScene {
    QSize client;
    int leftMargin = 50;
    double timeFactor = 1.0;
    // The samples of the track in use, its frame map and its classified
    // samples (the markers); null when no track is loaded.
    const std::vector<playcore::AccelSample>* samples = nullptr;
    const std::vector<int32_t>* frameMap = nullptr;
    const playcore::ClassifiedTrack* events = nullptr;
    playcore::EventChannelFlags flags;
    int tileStep = 0; // 0: the strip's width
};

// A marker point as collected while drawing (per channel).
struct GraphMarkerPoint {
    int x = 0;
    int type = 0;
};

class SensorGraphPainter {
public:
    explicit SensorGraphPainter(const UiResources& ui);

    // The static image (RGB32) of the scene; the marker points drawn, per
    // channel, go to `points` when given.
    QImage Paint(const GraphScene& scene,
                 std::array<std::vector<GraphMarkerPoint>, playcore::kEventChannelCount>* points =
                     nullptr) const;

    const QImage& strip() const { return strip_; }

    // Pen colours and labels by marker type, and the pen of a value's band.
    static QColor MarkerColor(int type);
    static QString MarkerLabel(int type);
    static QColor BarColor(int channel);

    // The overlay blended over the foot of the graph where type 8 holds.
    static constexpr int kBlockHeight = 21;
    static QColor BlockColor() { return QColor(170, 0, 0, 127); }

private:
    QImage strip_;
    QImage icon_;
    QFont labelFont_;
    double dpiScale_ = 1.0;
};

} // namespace kestrel
