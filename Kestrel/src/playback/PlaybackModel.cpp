/*
 * Keeps what is playing and announces it: each setter brings its value into range, then stores and
 * emits it only when it changed. Commit, ReleaseTrack, Clear and SetChannelDrawn keep the
 * classified track, the channel flags and the event list consistent, rebuilding the list whenever
 * the track or the flags change.
 */
#include "playback/PlaybackModel.h"

#include <algorithm>
#include <string>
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
    // A negative count is stored as 0, so SetFrameCount(-5) announces 0 once and later negatives
    // announce nothing.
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
    // Example: SetVolume(70000) stores and announces 65535.
    volume = std::clamp(volume, 0, kMaxVolume);
    if (volume == volume_) {
        return;
    }
    volume_ = volume;
    emit volumeChanged(volume);
}

void PlaybackModel::Commit(PlaybackCommit commit) {
    recording_ = std::move(commit);
    // The one classification of the recording's samples.
    const playcore::SensorTrack* track = recording_.track;
    const bool markerSwitch = playcore::MarkerSwitchForName(
        recording_.recording ? playcore::DescriptorName(*recording_.recording) : std::string());
    classified_ = track != nullptr ? playcore::ClassifiedTrack(*track, markerSwitch)
                                   : playcore::ClassifiedTrack();
    // The flags are updated from the new classification before the event list is built from them.
    classified_.UseUpFlags(flags_);
    RebuildEvents();
    // Announced last, so a view reacting to it reads the new classification and event list.
    emit recordingCommitted();
}

void PlaybackModel::ReleaseTrack() {
    events_.clear();
    emit eventsChanged();
    emit trackReleased();
    recording_.track = nullptr;
    classified_ = playcore::ClassifiedTrack();
}

void PlaybackModel::Clear() {
    events_.clear();
    emit eventsChanged();
    emit cleared();
    recording_ = PlaybackCommit();
    classified_ = playcore::ClassifiedTrack();
}

void PlaybackModel::SetChannelDrawn(int channel, bool on) {
    // An out-of-range channel, or one already drawn and listed as asked, changes and announces
    // nothing.
    if (channel < 0 || channel >= playcore::kEventChannelCount ||
        (flags_.drawn(channel) == on && flags_.listed(channel) == on)) {
        return;
    }
    flags_.Set(channel, on);
    // Flags an axis channel switched on uses up stay used up.
    classified_.UseUpFlags(flags_);
    RebuildEvents();
    emit channelFlagsChanged();
    emit eventsChanged();
}

void PlaybackModel::RebuildEvents() {
    // The list stays empty while no track is committed, whatever the flags.
    events_ = recording_.track != nullptr ? playcore::BuildEventList(classified_, flags_)
                                          : playcore::EventList();
}

void PlaybackModel::SelectCamera(int camera, std::int64_t mainFrames, std::int64_t rearFrames) {
    recording_.mainFrames = mainFrames;
    recording_.rearFrames = rearFrames;
    // Unlike the setters, this announces even when both counts are unchanged.
    emit cameraSelected(camera, mainFrames, rearFrames);
}

} // namespace kestrel
