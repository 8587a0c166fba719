// The pipeline tests' fixture: one player context in a real window, the
// recordings the tests share (made once per program), and the reading of the
// frame code the window shows.
#pragma once

#include "PipelineTestApp.h"
#include "TestSupport.h"

#include "player/CPlayer.h"
#include "player/CPlayerTestWindow.h"
#include "player/D3DPresentEngine.h"
#include "player/DisplayMode.h"
#include "player/PlayerMessages.h"
#include "player/PlayerOps.h"
#include "synth/Synth.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace pipelinetest {

using namespace player;
using Window = CPlayerTestWindow;

using namespace player;
using Window = CPlayerTestWindow;

// Recordings shared by the tests of this program, made once.
class Files {
public:
    static Files& Get() {
        static Files files;
        return files;
    }
    std::string Make(const std::string& name, const synth::RecordingOptions& o) {
        auto it = made_.find(name);
        if (it != made_.end()) {
            return it->second;
        }
        const std::string path = (dir_ / (name + ".mp4")).string();
        std::string error;
        EXPECT_TRUE(synth::WriteRecording(path, o, &error)) << error;
        made_[name] = path;
        return path;
    }

private:
    testsupport::TempDir dir_;
    std::map<std::string, std::string> made_;
};

inline synth::RecordingOptions Rear(double fps, double seconds, bool audio = true) {
    synth::RecordingOptions o;
    o.camera = synth::Camera::Rear;
    o.width = 160;
    o.height = 96;
    o.fps = fps;
    o.durationSec = seconds;
    o.audio = audio;
    o.gopFrames = 30;
    return o;
}

inline std::string Rear25() {
    return Files::Get().Make("rear25", Rear(25.0, 3.0));
}

class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        pipelinetest::App();
        window_ = std::make_unique<Window>(320, 192);
        window_->show();
        ops_.Init(ctx_, window_.get(), QStringLiteral("メイリオ"));
    }
    void TearDown() override {
        ops_.Close(ctx_);
        ops_.Uninit(ctx_);
    }
    bool OpenReady(const std::string& path, int mode = ModeFlat) {
        if (!ops_.Open(ctx_, path)) {
            return false;
        }
        if (!window_->WaitForMessage(kMsgTopologyReady, 15000)) {
            return false;
        }
        ops_.SetDisplayMode(ctx_, mode);
        return WaitSettled();
    }
    bool WaitSettled() {
        return Window::WaitUntil([&] { return ctx_.renderer->SeekSettled(); }, 15000);
    }
    // The frame code the window shows now.
    int Shown() {
        Window::Pump(30);
        QImage image = ctx_.renderer->Engine()->GetCurrentImage();
        if (image.isNull()) {
            return -2;
        }
        return synth::ReadFrameIndex(image.constBits(), image.width(), image.height(),
                                     static_cast<int>(image.bytesPerLine()));
    }
    // The frame shown while playing, with the clock's frame read just before
    // and just after the picture is taken: on a loaded machine the grab alone
    // may take longer than a frame.
    struct ShownAt {
        int shown;
        int64_t before;
        int64_t after;
    };
    ShownAt ShownWithClock() {
        Window::Pump(30);
        ShownAt r{};
        r.before = ops_.GetPosition(ctx_);
        QImage image = ctx_.renderer->Engine()->GetCurrentImage();
        r.after = ops_.GetPosition(ctx_);
        r.shown = image.isNull()
                      ? -2
                      : synth::ReadFrameIndex(image.constBits(), image.width(), image.height(),
                                              static_cast<int>(image.bytesPerLine()));
        return r;
    }
    int SeekAndRead(int64_t frame) {
        ops_.SeekToFrame(ctx_, frame);
        if (!WaitSettled()) {
            return -3;
        }
        return Shown();
    }
    // The frame on screen at K x the integer-millisecond period.
    static int OnScreen(int64_t k, float periodMs, double fps, int frames) {
        const int f = static_cast<int>(std::floor(k * periodMs / (1000.0 / fps) + 1e-9));
        return f < frames ? f : frames - 1;
    }

    std::unique_ptr<Window> window_;
    PlayerContext ctx_;
    PlayerOps ops_ = MakePlayerOps();
};

} // namespace pipelinetest
