// The windows that show the playback model, connected to its signals by the
// main window once they exist. None of them keeps a fact of the model: each
// is told a change (the model announces only changes of its facts, and each
// step of an open and each position as it happens) and reads the rest from
// the model. Each view is connected on its own: none depends on another
// having heard an announcement first.
#pragma once

namespace kestrel {

class CSkinSliderCtrl;
class MapDisplayFeed;
class PlaybackCoordinator;
class PlaybackModel;
class SensorDisplays;

struct ModelViews {
    PlaybackCoordinator& playback;   // its model
    CSkinSliderCtrl& positionSlider; // range: the frame count; thumb: the position
    CSkinSliderCtrl& volumeSlider;   // thumb: the volume
    SensorDisplays& sensor;          // graph and panel, the speed label
    MapDisplayFeed& map;             // section, pins, position, pause and stop marks
};

void ConnectModelViews(const ModelViews& views);

// The graph and the panel alone (the sensor displays outlive the model).
void ConnectSensorDisplays(PlaybackModel& model, SensorDisplays& sensor);

} // namespace kestrel
