#include "playback/PlaybackModel.h"

#include <algorithm>
#include <utility>

namespace kestrel {

void PlaybackModel::SetCurrentIndex(int index) {
    if (index == currentIndex_) {
        return;
    }
    currentIndex_ = index;
    emit currentIndexChanged(index);
}

void PlaybackModel::SetFrameCount(std::int64_t frames) {
    frames = std::max<std::int64_t>(frames, 0);
    if (frames == frameCount_) {
        return;
    }
    frameCount_ = frames;
    emit frameCountChanged(frames);
}

void PlaybackModel::SetPlayState(player::PlayState state) {
    if (state == playState_) {
        return;
    }
    playState_ = state;
    emit playStateChanged(state);
}

void PlaybackModel::SetSpeedCode(int code) {
    if (code == speedCode_) {
        return;
    }
    speedCode_ = code;
    emit speedCodeChanged(code);
}

void PlaybackModel::SetVolume(int volume) {
    volume = std::clamp(volume, 0, kMaxVolume);
    if (volume == volume_) {
        return;
    }
    volume_ = volume;
    emit volumeChanged(volume);
}

void PlaybackModel::Commit(PlaybackCommit commit) {
    recording_ = std::move(commit);
    emit recordingCommitted();
}

void PlaybackModel::ReleaseTrack() {
    emit trackReleased();
    recording_.track = nullptr;
}

void PlaybackModel::Clear() {
    emit cleared();
    recording_ = PlaybackCommit();
}

void PlaybackModel::SelectCamera(int camera, std::int64_t mainFrames, std::int64_t rearFrames) {
    recording_.shownCamera = camera;
    recording_.mainFrames = mainFrames;
    recording_.rearFrames = rearFrames;
    emit cameraSelected(camera, mainFrames, rearFrames);
}

} // namespace kestrel
