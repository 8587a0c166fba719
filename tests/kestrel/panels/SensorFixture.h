// A generated recording with events of every type the camera writes (axis
// Z, X and Y, flags 5 and 7, nibbles 0xA9 and 0x88, status 'R') loaded as
// the viewer loads it, plus the types no file carries (flag codes 6, 11, 12
// and 13, the third field 8) set on samples of the loaded track.
#pragma once

#include "TestSupport.h"
#include "synth/Synth.h"

#include <playcore/SensorTrack.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace paneltest {

inline constexpr float kPeriodMs = 1000.0f / 29.1f;

inline synth::RecordingOptions EventRecordingOptions() {
    synth::RecordingOptions o;
    o.width = 64;
    o.height = 64;
    o.durationSec = 8.0;
    o.audio = false;
    o.start = {2052, 3, 4, 5, 6, 7};
    o.sensor.events = {
        {1.0, 0.3, 'Z', 2.37, 0, -1, -1}, {2.0, 0.3, 'X', -0.8, 0, -1, -1},
        {3.0, 0.3, 'Y', 0.45, 5, -1, -1}, {3.5, 0.2, 0, 0.0, 5, -1, 'R'},
        {4.0, 0.2, 0, 0.0, 7, -1, -1},    {4.5, 0.1, 0, 0.0, 0, 0xA9, -1},
        {5.0, 0.1, 0, 0.0, 0, 0x88, -1},
    };
    return o;
}

// Writes the recording and loads its track with a frame map of `frames`
// frames (the movie's own count when 0).
inline std::unique_ptr<playcore::SensorTrack> LoadEventTrack(const testsupport::TempDir& dir,
                                                             int frames = 0) {
    const synth::RecordingOptions o = EventRecordingOptions();
    const std::string path = (dir / "001_093000G_M.MP4").string();
    if (!std::filesystem::exists(path)) {
        std::string error;
        EXPECT_TRUE(synth::WriteRecording(path, o, &error)) << error;
    }
    auto track = std::make_unique<playcore::SensorTrack>();
    EXPECT_TRUE(track->Load(path));
    EXPECT_TRUE(track->BuildFrameMap(frames > 0 ? frames : synth::FrameCount(o), kPeriodMs));
    auto& a = track->accel();
    EXPECT_EQ(a.size(), 80u);
    if (a.size() == 80u) {
        a[55].flagCode = 6;
        for (int i = 60; i <= 62; ++i) {
            a[static_cast<std::size_t>(i)].reserved = 8;
        }
        a[65].flagCode = 11;
        a[68].flagCode = 12;
        a[71].flagCode = 13;
    }
    return track;
}

} // namespace paneltest
