#include "shell/ModelViews.h"

#include "panels/SensorDisplays.h"
#include "playback/MapDisplayFeed.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackModel.h"
#include "skin/CSkinSliderCtrl.h"

namespace kestrel {

namespace {

void ConnectMapDisplay(PlaybackModel& model, MapDisplayFeed* map) {
    QObject::connect(&model, &PlaybackModel::playStateChanged,
                     [map](player::PlayState state) { map->OnPlayStateChanged(state); });
    QObject::connect(&model, &PlaybackModel::recordingCommitted, [map] { map->OnCommitted(); });
    // The emptied list of a release or a clear reaches the page while the
    // track can still be read.
    QObject::connect(&model, &PlaybackModel::eventsChanged, [map] { map->ResendEvents(); });
    QObject::connect(&model, &PlaybackModel::cleared, [map] { map->OnCleared(); });
    QObject::connect(&model, &PlaybackModel::positionShown,
                     [map](const PlaybackPosition& p) { map->OnPosition(p); });
}

} // namespace

void ConnectSensorDisplays(PlaybackModel& model, SensorDisplays& displays) {
    SensorDisplays* sensor = &displays;
    sensor->SetSpeedCode(model.speedCode());
    QObject::connect(&model, &PlaybackModel::speedCodeChanged,
                     [sensor](int code) { sensor->SetSpeedCode(code); });
    QObject::connect(&model, &PlaybackModel::openStarted, [sensor](bool graph, bool panel) {
        // The cursor goes to frame 0 with playback's own position display.
        sensor->ResetForOpen(false, graph, panel);
    });
    QObject::connect(&model, &PlaybackModel::recordingCommitted,
                     [sensor] { sensor->OnCommitted(); });
    QObject::connect(&model, &PlaybackModel::trackReleased,
                     [sensor] { sensor->OnTrackReleased(); });
    QObject::connect(&model, &PlaybackModel::cleared, [sensor] {
        sensor->OnTrackReleased();
        sensor->ClearPanel();
    });
    QObject::connect(&model, &PlaybackModel::cameraSelected,
                     [sensor](int camera, qint64 mainFrames, qint64 rearFrames) {
                         sensor->SelectCamera(camera, mainFrames, rearFrames);
                     });
    QObject::connect(&model, &PlaybackModel::channelFlagsChanged,
                     [sensor] { sensor->OnChannelFlagsChanged(); });
    QObject::connect(&model, &PlaybackModel::positionShown,
                     [sensor](const PlaybackPosition& p) { sensor->ShowPosition(p); });
}

void ConnectModelViews(const ModelViews& v) {
    // The displays outlive the model (the main window declares them before
    // playback), so the connections need no guard.
    PlaybackModel& model = v.playback.model();
    CSkinSliderCtrl* position = &v.positionSlider;
    CSkinSliderCtrl* volume = &v.volumeSlider;

    // The position slider keeps its own range until a recording's frame
    // count arrives; the volume slider and the speed label start from the
    // model's values.
    QObject::connect(
        &model, &PlaybackModel::frameCountChanged, position,
        [position](qint64 frames) { position->SetRange(0, static_cast<int>(frames)); });
    volume->SetPos(model.volume());
    QObject::connect(&model, &PlaybackModel::volumeChanged, volume,
                     [volume](int value) { volume->SetPos(value); });
    ConnectSensorDisplays(model, v.sensor);
    ConnectMapDisplay(model, &v.map);
    QObject::connect(
        &model, &PlaybackModel::positionShown, position,
        [position](const PlaybackPosition& p) { position->SetPos(static_cast<int>(p.frame)); });
}

} // namespace kestrel
