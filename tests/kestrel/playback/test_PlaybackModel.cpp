// The playback model announces each change of a fact once: the views follow
// its signals and keep no copy, so a repeated value (the position timer
// repeats a paused state every 100 ms) must stay silent, and a value the
// model corrects (a volume beyond the players' range, a negative frame
// count) is announced as corrected.
#include "playback/PlaybackModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kestrel::PlaybackModel;
using player::PlayState;

TEST(PlaybackModel, AnnouncesEachChangeOnceAsStored) {
    PlaybackModel model;
    std::vector<std::string> heard;
    auto hear = [&](const char* what) {
        return [&heard, what](auto value) {
            heard.push_back(std::string(what) + ' ' +
                            std::to_string(static_cast<long long>(value)));
        };
    };
    QObject::connect(&model, &PlaybackModel::currentIndexChanged, hear("index"));
    QObject::connect(&model, &PlaybackModel::frameCountChanged, hear("frames"));
    QObject::connect(&model, &PlaybackModel::playStateChanged, hear("state"));
    QObject::connect(&model, &PlaybackModel::speedCodeChanged, hear("speed"));
    QObject::connect(&model, &PlaybackModel::volumeChanged, hear("volume"));

    // The start values set again: nothing is announced.
    model.SetCurrentIndex(-1);
    model.SetFrameCount(0);
    model.SetPlayState(PlayState::Closed);
    model.SetSpeedCode(0);
    model.SetVolume(PlaybackModel::kMaxVolume);
    model.SetVolume(70000); // clamped to the value it already has
    EXPECT_TRUE(heard.empty());

    model.SetCurrentIndex(2);
    model.SetCurrentIndex(2);
    model.SetFrameCount(1800);
    model.SetFrameCount(1800);
    model.SetFrameCount(-1);
    model.SetPlayState(PlayState::Stopped);
    model.SetPlayState(PlayState::Stopped);
    model.SetPlayState(PlayState::Paused);
    model.SetSpeedCode(1);
    model.SetSpeedCode(1);
    model.SetSpeedCode(-4);
    model.SetVolume(-3);
    model.SetVolume(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"index 2", "frames 1800", "frames 0", "state 1",
                                               "state 3", "speed 1", "speed -4", "volume 0"}));
    EXPECT_EQ(model.currentIndex(), 2);
    EXPECT_EQ(model.frameCount(), 0);
    EXPECT_EQ(model.playState(), PlayState::Paused);
    EXPECT_EQ(model.speedCode(), -4);
    EXPECT_EQ(model.volume(), 0);
}

// The views read the committed recording from the model: a commit is
// announced once it is stored, a release and a clear while the track can
// still be read, each after the emptied event list (the map clears its pins
// from it), and then it is gone.
TEST(PlaybackModel, TheCommittedRecordingIsReadableInEachAnnouncement) {
    PlaybackModel model;
    const playcore::SensorTrack track;
    std::vector<std::string> heard;
    auto seen = [&](const char* what) {
        return [&model, &heard, what] {
            const kestrel::PlaybackCommit& r = model.recording();
            heard.push_back(std::string(what) + " row " + std::to_string(r.row) +
                            (r.track != nullptr ? " track" : ""));
        };
    };
    QObject::connect(&model, &PlaybackModel::recordingCommitted, seen("commit"));
    QObject::connect(&model, &PlaybackModel::trackReleased, seen("release"));
    QObject::connect(&model, &PlaybackModel::cleared, seen("clear"));
    QObject::connect(&model, &PlaybackModel::eventsChanged, seen("events"));

    kestrel::PlaybackCommit commit;
    commit.row = 3;
    commit.track = &track;
    model.Commit(commit);
    model.ReleaseTrack();
    EXPECT_EQ(model.recording().track, nullptr);
    EXPECT_EQ(model.recording().row, 3);
    model.Commit(commit);
    model.Clear();
    EXPECT_EQ(model.recording().row, -1);
    EXPECT_EQ(model.recording().track, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"commit row 3 track", "events row 3 track",
                                               "release row 3 track", "commit row 3 track",
                                               "events row 3 track", "clear row 3 track"}));
}
