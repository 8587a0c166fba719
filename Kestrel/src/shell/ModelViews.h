// The windows that show the playback model, connected to its signals by the
// main window once they exist. None of them keeps a fact of the model: each
// is told a change (the model announces only changes) and starts from the
// model's value where it has no default of its own.
#pragma once

namespace kestrel {

class CSkinSliderCtrl;
class MapDisplayFeed;
class PlaybackModel;
class SensorDisplays;

struct ModelViews {
    PlaybackModel& model;
    CSkinSliderCtrl& positionSlider; // its range: the frame count
    CSkinSliderCtrl& volumeSlider;   // its thumb: the volume
    SensorDisplays& sensor;          // the panel's speed label
    MapDisplayFeed& map;             // the page's pause and stop marks
};

void ConnectModelViews(const ModelViews& views);

} // namespace kestrel
