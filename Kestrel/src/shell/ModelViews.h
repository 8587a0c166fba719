// The windows that show the playback model, connected to its signals by the
// main window once they exist. None of them keeps a fact of the model: each
// is told a change (the model announces only changes of its facts, and each
// step of an open and each position as it happens) and reads the rest from
// the model.
#pragma once

namespace kestrel {

class CSkinSliderCtrl;
class MapDisplayFeed;
class PlaybackCoordinator;
class SensorDisplays;

struct ModelViews {
    PlaybackCoordinator& playback;   // its model; the event jump's finder
    CSkinSliderCtrl& positionSlider; // range: the frame count; thumb: the position
    CSkinSliderCtrl& volumeSlider;   // thumb: the volume
    SensorDisplays& sensor;          // graph and panel, the speed label, the event list
    MapDisplayFeed& map;             // section, pins, position, pause and stop marks
};

void ConnectModelViews(const ModelViews& views);

} // namespace kestrel
