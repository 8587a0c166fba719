#include "shell/ModelViews.h"

#include "panels/SensorDisplays.h"
#include "playback/MapDisplayFeed.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackModel.h"
#include "skin/CSkinSliderCtrl.h"

namespace kestrel {

void ConnectModelViews(const ModelViews& v) {
    // The displays outlive the model (the main window declares them before
    // playback), so the connections need no guard.
    PlaybackModel& model = v.playback.model();
    CSkinSliderCtrl* position = &v.positionSlider;
    CSkinSliderCtrl* volume = &v.volumeSlider;
    SensorDisplays* sensor = &v.sensor;
    MapDisplayFeed* map = &v.map;

    // The position slider keeps its own range until a recording's frame
    // count arrives; the volume slider and the speed label start from the
    // model's values.
    QObject::connect(
        &model, &PlaybackModel::frameCountChanged, position,
        [position](qint64 frames) { position->SetRange(0, static_cast<int>(frames)); });
    volume->SetPos(model.volume());
    QObject::connect(&model, &PlaybackModel::volumeChanged, volume,
                     [volume](int value) { volume->SetPos(value); });
    sensor->SetSpeedCode(model.speedCode());
    QObject::connect(&model, &PlaybackModel::speedCodeChanged,
                     [sensor](int code) { sensor->SetSpeedCode(code); });
    QObject::connect(&model, &PlaybackModel::playStateChanged,
                     [map](player::PlayState state) { map->OnPlayStateChanged(state); });

    // The map's pins come from the sensor displays' event list, so the
    // sensor displays hear of a recording first: at the commit they build
    // the list the map then feeds; at a release or a clear their emptied
    // list reaches the page while the track can still be read.
    QObject::connect(&model, &PlaybackModel::openStarted, [sensor](bool graph, bool panel) {
        // The cursor goes to frame 0 with playback's own position display.
        sensor->ResetForOpen(false, graph, panel);
    });
    QObject::connect(&model, &PlaybackModel::recordingCommitted, [&model, sensor, map] {
        sensor->CommitRecording(model.recording(), model.frameCount());
        map->OnCommitted();
    });
    QObject::connect(&model, &PlaybackModel::trackReleased, [sensor, map] {
        sensor->ReleaseTrack();
        map->OnTrackReleased();
    });
    QObject::connect(&model, &PlaybackModel::cleared, [sensor, map] {
        sensor->ReleaseTrack();
        sensor->ClearPanel();
        map->OnCleared();
    });
    QObject::connect(&model, &PlaybackModel::cameraSelected,
                     [sensor](int camera, qint64 mainFrames, qint64 rearFrames) {
                         sensor->SelectCamera(camera, mainFrames, rearFrames);
                     });
    QObject::connect(&model, &PlaybackModel::positionShown,
                     [sensor, map, position](const PlaybackPosition& p) {
                         sensor->ShowPosition(p);
                         map->OnPosition(p);
                         position->SetPos(static_cast<int>(p.frame));
                     });
    v.playback.SetEventFinder([sensor](bool previous, std::int64_t target, std::int64_t* frame) {
        return sensor->FindEvent(previous, target, frame);
    });
}

} // namespace kestrel
