// The real pipeline on generated recordings in a real window: readiness,
// playing in order at the movie's rate, frame-accurate seeks, the clock, the
// speeds and the sound, the end of the movie, step mode, hardware decoding,
// files that must not open, and files and machines without sound. What the
// window draws is in test_playback_pictures.cpp.
#include "PlaybackFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace pipelinetest;

TEST_F(Playback, OperationsNeedTheTopologyReady) {
    ASSERT_TRUE(ops_.Open(ctx_, Rear25()));
    // Until WM_APP + 1003 nothing that needs the display acts.
    if (!ctx_.renderer->HasDisplayControl()) {
        EXPECT_EQ(ops_.Play(ctx_), 0);
        EXPECT_EQ(ctx_.playState.load(), player::PlayState::Stopped);
    }
    ASSERT_TRUE(window_->WaitForMessage(kMsgTopologyReady, 15000));
    EXPECT_EQ(ctx_.renderer->GetState(), CPlayer::StateStopped)
        << "playback does not start by itself";
    EXPECT_FLOAT_EQ(ops_.GetFramePeriod(ctx_), 40.0f);
    EXPECT_EQ(ops_.GetFrameCount(ctx_), 75);
    int w = 0, h = 0;
    EXPECT_TRUE(ops_.GetVideoSize(ctx_, &w, &h));
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 96);
    EXPECT_GT(ctx_.bitRate, 0.0f);
    EXPECT_EQ(ops_.Play(ctx_), 1);
    EXPECT_EQ(ctx_.renderer->GetState(), CPlayer::StateStarted);
    EXPECT_EQ(ctx_.playState.load(), player::PlayState::Playing);
    // The session refuses a second start.
    EXPECT_EQ(ctx_.renderer->Start(), kInvalidRequest);
}

TEST_F(Playback, TheSensorMapSliderAndStepModeShareTheOpenFilesFrameCount) {
    ASSERT_TRUE(OpenReady(Rear25()));
    const int64_t count = ops_.GetFrameCount(ctx_);
    EXPECT_EQ(count, 75);
    EXPECT_EQ(ops_.GetFrameCountAlias(ctx_), count);
    ASSERT_TRUE(ops_.LoadSensorTrack(ctx_, Rear25()));
    EXPECT_EQ(static_cast<int64_t>(ctx_.sensor.loading().frameMap().size()), count);
    ops_.Close(ctx_);
    EXPECT_EQ(ops_.GetFrameCount(ctx_), 0) << "no movie, no frames";
}

// The viewer reaches the sensor tracks only through the operations: the
// commit of the loaded track, the sample of a frame with its linked fix, a
// copy of the fixes, the preload of the next recording into the context that
// will load it, and the preload dropped when the next file is not the one
// preloaded.
TEST_F(Playback, SensorReadsGoThroughTheOperations) {
    bool called = false;
    const auto expectNone = [&](const playcore::AccelSample* accel,
                                const playcore::GpsSample* gps) {
        called = true;
        EXPECT_EQ(accel, nullptr);
        EXPECT_EQ(gps, nullptr);
    };
    std::vector<playcore::GpsSample> fixes(3);
    ops_.ReadSensorAtFrame(ctx_, 0, expectNone);
    EXPECT_TRUE(called) << "the reader runs even without a track";
    EXPECT_FALSE(ops_.CopyGpsTrack(ctx_, &fixes));
    EXPECT_TRUE(fixes.empty());

    ASSERT_TRUE(OpenReady(Rear25()));
    ASSERT_TRUE(ops_.LoadSensorTrack(ctx_, Rear25()));
    const player::SensorTrackCommit taken = ops_.CommitSensorTrack(ctx_);
    ASSERT_NE(taken.track, nullptr);
    const playcore::SensorTrack& track = *taken.track;
    EXPECT_EQ(&track, &ctx_.sensor.inUse());
    EXPECT_TRUE(ctx_.sensor.loading().accel().empty()) << "moved into use, not copied";
    ASSERT_TRUE(track.loaded());
    ASSERT_FALSE(track.gps().empty());
    EXPECT_TRUE(taken.figures.hasGps);
    EXPECT_FLOAT_EQ(taken.figures.frameRate, 25.0f);
    for (const int32_t frame : {0, 1, 37, 74}) {
        called = false;
        ops_.ReadSensorAtFrame(
            ctx_, frame, [&](const playcore::AccelSample* accel, const playcore::GpsSample* gps) {
                called = true;
                EXPECT_EQ(accel, track.SampleForFrame(frame)) << "frame " << frame;
                ASSERT_NE(accel, nullptr) << "frame " << frame;
                EXPECT_EQ(gps, track.LinkedGps(*accel)) << "frame " << frame;
            });
        EXPECT_TRUE(called);
    }
    ASSERT_TRUE(ops_.CopyGpsTrack(ctx_, &fixes));
    ASSERT_EQ(fixes.size(), track.gps().size());
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        EXPECT_EQ(fixes[i].frame, track.gps()[i].frame) << i;
        EXPECT_EQ(fixes[i].lat, track.gps()[i].lat) << i;
        EXPECT_EQ(fixes[i].lng, track.gps()[i].lng) << i;
    }

    // A next recording without a main file is preloaded into the rear
    // context; one with a main file into the main context.
    player::PlayerContext rear;
    ops_.PreloadSensorTracks(ctx_, rear, "", Rear25());
    EXPECT_FALSE(ctx_.sensor.preloaded().loaded());
    EXPECT_TRUE(rear.sensor.preloaded().loaded());
    ops_.PreloadSensorTracks(ctx_, rear, Rear25(), "");
    ASSERT_TRUE(ctx_.sensor.preloaded().loaded());
    EXPECT_EQ(ops_.DropPreloadedSensorTrack(ctx_), 1);
    EXPECT_FALSE(ctx_.sensor.preloaded().loaded());
    EXPECT_TRUE(ctx_.sensor.preloaded().accel().empty());
    EXPECT_TRUE(track.loaded()) << "the track in use stays";
    ops_.ReleaseSensorTrack(ctx_);
    called = false;
    ops_.ReadSensorAtFrame(ctx_, 1, expectNone);
    EXPECT_TRUE(called);
    EXPECT_FALSE(ops_.CopyGpsTrack(ctx_, &fixes));
    // Nothing loaded: the commit puts no track into use.
    const player::SensorTrackCommit none = ops_.CommitSensorTrack(ctx_);
    EXPECT_EQ(none.track, nullptr);
    EXPECT_FALSE(none.figures.hasGps);
}

// Workers (inertia, pad, open and preload threads) call operations while the
// UI thread opens and closes files: each sees either no session or a whole
// one, never one being freed.
TEST_F(Playback, OperationsFromOtherThreadsWhileFilesOpenAndClose) {
    const std::string main = [] {
        synth::RecordingOptions o;
        o.camera = synth::Camera::Main;
        o.width = 160;
        o.height = 160;
        o.fps = 25.0;
        o.durationSec = 2.0;
        return Files::Get().Make("main", o);
    }();
    std::atomic<bool> stop{false};
    std::atomic<int> badCounts{0};
    std::vector<std::thread> workers;
    workers.emplace_back([&] { // the inertia worker
        while (!stop) {
            ops_.Drag(ctx_, 0.01f, 0.0f, 1.0f);
            ops_.EndDrag(ctx_);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    workers.emplace_back([&] { // a reader of positions and counts
        while (!stop) {
            const int64_t n = ops_.GetFrameCount(ctx_);
            if (n != 0 && n != 50) {
                ++badCounts;
            }
            ops_.GetPosition(ctx_);
            ops_.GetFramePeriod(ctx_);
            int w = 0, h = 0;
            ops_.GetVideoSize(ctx_, &w, &h);
            ops_.SetVolume(ctx_, 30000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < 3; ++round) {
        window_->ClearMessages();
        ASSERT_TRUE(OpenReady(main, ModeSphere));
        ops_.Play(ctx_);
        Window::Pump(150);
        ops_.Close(ctx_);
    }
    stop = true;
    for (std::thread& t : workers) {
        t.join();
    }
    EXPECT_EQ(badCounts.load(), 0);
}

TEST_F(Playback, PlaysInOrderAtTheMoviesRateAndEnds) {
    ASSERT_TRUE(OpenReady(Rear25()));
    EXPECT_EQ(Shown(), 0) << "the first picture is shown when ready";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ops_.Play(ctx_), 1);
    int last = -1;
    int samples = 0;
    // The clock's rate is measured from 0.5 s on: with sound it follows the
    // device, which starts after its own latency.
    Window::Pump(500);
    const auto t0 = std::chrono::steady_clock::now();
    const int64_t p0 = ops_.GetPosition(ctx_);
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2200)) {
        const ShownAt at = ShownWithClock();
        const int shown = at.shown;
        ASSERT_GE(shown, 0);
        EXPECT_GE(shown, last) << "frames go forward";
        // What is shown keeps up with the clock: within a frame or two of
        // where the clock stood while the picture was taken.
        EXPECT_GE(shown, at.before - 2) << "shown " << shown << " clock from " << at.before;
        EXPECT_LE(shown, at.after + 1) << "shown " << shown << " clock to " << at.after;
        last = shown;
        ++samples;
        Window::Pump(100);
    }
    EXPECT_GT(samples, 5);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The clock runs at the movie's rate: 25 frames a second (with sound it
    // follows the device, which may hold it for its start-up latency).
    if (!ctx_.renderer->HasAudioBranch()) {
        EXPECT_NEAR(static_cast<double>(ops_.GetPosition(ctx_) - p0), seconds * 25.0, 3.0);
    } else {
        EXPECT_GT(ops_.GetPosition(ctx_), p0);
    }
    // The end: WM_APP + 1002, after the last frame.
    ASSERT_TRUE(window_->WaitForMessage(kMsgPresentationEnded, 5000));
    EXPECT_EQ(Shown(), 74);
    EXPECT_EQ(ctx_.renderer->GetState(), CPlayer::StateStopped);
    const PresentStats stats = ctx_.renderer->Engine()->Stats();
    // A loaded machine may drop a late frame or two; a presenter that threw
    // away every other frame would fall far below this.
    EXPECT_GE(stats.presented, 60) << "nearly every frame was drawn at x1";
}

TEST_F(Playback, SeeksAreFrameAccurate) {
    synth::RecordingOptions o = Rear(29.1, 3.0);
    const std::string path = Files::Get().Make("rear291", o);
    ASSERT_TRUE(OpenReady(path));
    const float period = ops_.GetFramePeriod(ctx_);
    EXPECT_FLOAT_EQ(period, 34.0f);
    const int frames = synth::FrameCount(o);
    const int64_t count = ops_.GetFrameCount(ctx_);
    // Mid-GOP, a key frame, backwards, the last frame and past the end.
    for (int64_t k : {int64_t{17}, int64_t{30}, int64_t{44}, int64_t{3}, count - 1, count + 5}) {
        EXPECT_EQ(SeekAndRead(k), OnScreen(k, period, 29.1, frames)) << "frame " << k;
        EXPECT_EQ(ops_.GetPosition(ctx_), k) << "the clock stands at the frame sought";
    }
    // Seeking while playing leaves the session paused and the play state at 2.
    ops_.Play(ctx_);
    Window::Pump(200);
    EXPECT_EQ(SeekAndRead(20), OnScreen(20, period, 29.1, frames));
    EXPECT_EQ(ctx_.playState.load(), player::PlayState::Playing);
    EXPECT_EQ(ctx_.renderer->GetState(), CPlayer::StatePaused);
    EXPECT_GE(window_->Count(kMsgSessionPaused), 1);
}

// Far into a movie the frame sought is still the frame read back: at a
// 34 ms period a single-precision time lost a tick from frame 1 581 on.
TEST_F(Playback, SeeksStayFrameAccurateFarIntoAMovie) {
    synth::RecordingOptions o = Rear(29.1, 62.0, false);
    const std::string path = Files::Get().Make("rear291long", o);
    ASSERT_TRUE(OpenReady(path));
    const float period = ops_.GetFramePeriod(ctx_);
    ASSERT_FLOAT_EQ(period, 34.0f);
    const int frames = synth::FrameCount(o);
    ASSERT_GT(ops_.GetFrameCount(ctx_), 1800);
    for (int64_t k : {int64_t{1581}, int64_t{1601}, int64_t{1602}, int64_t{1797}}) {
        EXPECT_EQ(SeekAndRead(k), OnScreen(k, period, 29.1, frames)) << "frame " << k;
        EXPECT_EQ(ops_.GetPosition(ctx_), k) << "the clock stands at the frame sought";
    }
}

TEST_F(Playback, SoundOnlyAtNormalSpeedAndThinningAtX4) {
    ASSERT_TRUE(OpenReady(Rear25()));
    ops_.SetVolume(ctx_, 40000);
    EXPECT_EQ(ctx_.renderer->Volume(), 40000);
    ops_.SetSpeed(ctx_, 2);
    EXPECT_EQ(ctx_.renderer->Volume(), 0);
    EXPECT_FLOAT_EQ(ctx_.renderer->Rate(), 2.0f);
    ops_.SetSpeed(ctx_, 4);
    EXPECT_EQ(ctx_.renderer->Volume(), 0);
    ops_.SetSpeed(ctx_, 1);
    EXPECT_EQ(ctx_.renderer->Volume(), 40000);
    // x4: the clock runs four times as fast and the pictures keep up.
    ops_.SetSpeed(ctx_, 4);
    const auto start = std::chrono::steady_clock::now();
    ops_.Play(ctx_);
    Window::Pump(400);
    const int64_t position = ops_.GetPosition(ctx_);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NEAR(static_cast<double>(position), seconds * 100.0, 8.0);
    const ShownAt at = ShownWithClock();
    EXPECT_GE(at.shown, at.before - 8) << "thinned pictures keep up with the clock";
    EXPECT_LE(at.shown, at.after + 1);
    ASSERT_TRUE(window_->WaitForMessage(kMsgPresentationEnded, 5000));
}

TEST_F(Playback, FastForwardOfTheCamerasFullSizeShowsEveryFourthFrameInOrder) {
    // The main camera's own picture size; a short movie, decoded cheaply.
    synth::RecordingOptions o;
    o.width = 2880;
    o.height = 2880;
    o.durationSec = 3.0;
    o.audio = false;
    const std::string path = Files::Get().Make("main2880", o);
    // The clock's time runs at an eighth of the wall clock, so even a loaded
    // machine decodes every picture of the x4 play in time: which pictures
    // are shown then depends on the pacing alone, not on the machine.
    const auto origin = std::chrono::steady_clock::now();
    CPlayer player(window_.get());
    player.SetTimeSource([origin] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - origin)
                   .count() /
               8;
    });
    player.SetAudioAllowed(false);
    ViewState view;
    ASSERT_EQ(player.OpenFile(path, &view), kOk);
    ASSERT_TRUE(window_->WaitForMessage(kMsgTopologyReady, 30000));
    D3DPresentEngine* engine = player.Engine();
    engine->Scene().SetDisplayMode(5);
    ASSERT_TRUE(Window::WaitUntil([&] { return player.SeekSettled(); }, 30000));
    ASSERT_EQ(player.SetRate(4.0f, true), kOk);
    ASSERT_EQ(player.Start(), kOk);

    // Frame codes of the pictures on screen, with the count of pictures
    // presented so far.
    struct Seen {
        int code;
        int64_t presented;
    };
    std::vector<Seen> seen;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2500)) {
        Window::Pump(40);
        const int64_t presented = engine->Stats().presented;
        const QImage image = engine->GetCurrentImage();
        ASSERT_FALSE(image.isNull());
        const int code = synth::ReadFrameIndex(image.constBits(), image.width(), image.height(),
                                               static_cast<int>(image.bytesPerLine()));
        ASSERT_GE(code, 0);
        if (engine->Stats().presented == presented) { // no picture came in between
            seen.push_back({code, presented});
        }
    }
    player.Pause();
    ASSERT_GE(seen.size(), 2u);
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i].code, seen[i - 1].code) << "pictures never go backwards";
    }
    const Seen& first = seen.front();
    const Seen& last = seen.back();
    ASSERT_GE(last.presented - first.presented, 4) << "the picture keeps moving";
    const double perPicture = static_cast<double>(last.code - first.code) /
                              static_cast<double>(last.presented - first.presented);
    EXPECT_NEAR(perPicture, 4.0, 1.0) << "x4 shows one picture per frame period, four frames on";
}

TEST_F(Playback, StepModeAnnouncesOneFrameASecondAndStopsAtTheEnd) {
    ASSERT_TRUE(OpenReady(Rear25()));
    const int64_t count = ops_.GetFrameCount(ctx_);
    ops_.SeekToFrame(ctx_, count - 3);
    ASSERT_TRUE(WaitSettled());
    // The main window answers each announcement by seeking there.
    window_->onMessage = [&](const Window::Message& m) {
        if (m.message == kMsgStepFrame) {
            ops_.SeekToFrame(ctx_, m.lParam);
        }
    };
    ASSERT_TRUE(ops_.SetStepMode(ctx_, 1.0f));
    ASSERT_TRUE(window_->WaitForMessage(kMsgStepEnd, 10000));
    std::vector<Window::Message> steps;
    for (const Window::Message& m : window_->Messages()) {
        if (m.message == kMsgStepFrame || m.message == kMsgStepEnd) {
            steps.push_back(m);
        }
    }
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].lParam, count - 3);
    EXPECT_EQ(steps[2].lParam, count - 1);
    EXPECT_EQ(steps[3].message, kMsgStepEnd);
    EXPECT_EQ(steps[3].lParam, count);
    for (size_t i = 1; i < 3; ++i) {
        // Posted a second apart; received with the UI thread's own delays.
        EXPECT_NEAR(static_cast<double>(steps[i].atMs - steps[i - 1].atMs), 1000.0, 300.0);
    }
    window_->onMessage = nullptr;
    EXPECT_TRUE(ops_.SetStepMode(ctx_, 0.0f));
}

TEST_F(Playback, HardwareDecodingFallsBackToSoftwareSilently) {
    ops_.SetDecodeOption(ctx_, 1);
    ASSERT_TRUE(OpenReady(Rear25()));
    // Whether or not this machine offers a device, the pictures are right.
    EXPECT_EQ(SeekAndRead(33), 33);
    ops_.Play(ctx_);
    ASSERT_TRUE(window_->WaitForMessage(kMsgPresentationEnded, 6000));
    EXPECT_EQ(Shown(), 74);
}

TEST_F(Playback, ShortFilesDoNotOpen) {
    const std::string path = Files::Get().Make("short", Rear(29.1, 1.0));
    EXPECT_FALSE(ops_.Open(ctx_, path));
    EXPECT_EQ(ctx_.playState.load(), player::PlayState::Closed);
    EXPECT_FALSE(ops_.Open(ctx_, "/nonexistent.mp4"));
}

TEST_F(Playback, WithoutSoundTrackOrSoundDeviceThePictureStillPlays) {
    const std::string silent = Files::Get().Make("silent", Rear(25.0, 2.0, false));
    ASSERT_TRUE(OpenReady(silent));
    EXPECT_FALSE(ctx_.renderer->HasAudioBranch());
    ops_.Play(ctx_);
    ASSERT_TRUE(window_->WaitForMessage(kMsgPresentationEnded, 6000));
    EXPECT_EQ(Shown(), 49);
    ops_.Close(ctx_);

    // A machine without a sound device: the topology is retried without the
    // sound branch and the file plays without sound.
    CPlayer player(window_.get());
    player.SetAudioAllowed(false);
    ASSERT_EQ(player.OpenFile(Rear25(), nullptr), kOk);
    window_->ClearMessages();
    ASSERT_TRUE(window_->WaitForMessage(kMsgTopologyReady, 15000));
    EXPECT_TRUE(player.AudioDisabled());
    EXPECT_FALSE(player.HasAudioBranch());
    EXPECT_EQ(player.Start(), kOk);
    ASSERT_TRUE(window_->WaitForMessage(kMsgPresentationEnded, 8000));
    player.CloseSession();
}

} // namespace
