#include "shell/ModelViews.h"

#include "panels/SensorDisplays.h"
#include "playback/MapDisplayFeed.h"
#include "playback/PlaybackModel.h"
#include "skin/CSkinSliderCtrl.h"

namespace kestrel {

void ConnectModelViews(const ModelViews& v) {
    // The position slider keeps its own range until a recording's frame
    // count arrives; the volume slider and the speed label start from the
    // model's values. The displays outlive the model (the main window
    // declares them first), so their connections need no guard.
    CSkinSliderCtrl* position = &v.positionSlider;
    QObject::connect(
        &v.model, &PlaybackModel::frameCountChanged, position,
        [position](qint64 frames) { position->SetRange(0, static_cast<int>(frames)); });
    CSkinSliderCtrl* volume = &v.volumeSlider;
    volume->SetPos(v.model.volume());
    QObject::connect(&v.model, &PlaybackModel::volumeChanged, volume,
                     [volume](int value) { volume->SetPos(value); });
    SensorDisplays* sensor = &v.sensor;
    sensor->SetSpeedCode(v.model.speedCode());
    QObject::connect(&v.model, &PlaybackModel::speedCodeChanged,
                     [sensor](int code) { sensor->SetSpeedCode(code); });
    MapDisplayFeed* map = &v.map;
    QObject::connect(&v.model, &PlaybackModel::playStateChanged,
                     [map](player::PlayState state) { map->OnPlayStateChanged(state); });
}

} // namespace kestrel
