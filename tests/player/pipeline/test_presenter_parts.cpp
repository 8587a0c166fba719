// The presenter side on its own: the clock with a test time source, the
// scheduler's timing rule, the two-sample pool, the one-frame-per-trigger
// gating, the present counter, the rectangle checks, the speed table, the
// 2D zoom rectangle and the colour matrix and range a frame is shown with.
#include "PipelineTestApp.h"

#include "player/CPlayer.h"
#include "player/CVideoWindow.h"
#include "player/D3DPresentEngine.h"
#include "player/EVRCustomPresenter.h"
#include "player/FrameColor.h"
#include "player/PlayerOps.h"
#include "player/PresentationClock.h"
#include "player/Scheduler.h"
#include "player/VideoMixer.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <atomic>

namespace {

using namespace player;

TEST(PresentationClock, FollowsTheTimeSourceScaledByTheRate) {
    int64_t nowNs = 1'000'000'000;
    // The time source returns nanoseconds but the clock reads in 100-ns units, so each 100'000'000
    // ns step below is 1'000'000 clock units at rate 1.
    PresentationClock clock([&] { return nowNs; });
    // The source already reads 1 s, yet the new clock reads 0, so its reading is not the source's
    // raw value.
    EXPECT_EQ(clock.GetTime(), 0);
    clock.SetTime(5'000'000); // 0.5 s
    nowNs += 100'000'000;
    EXPECT_EQ(clock.GetTime(), 5'000'000) << "paused clocks stand still";
    clock.Start();
    nowNs += 100'000'000; // 0.1 s
    // After Start, 0.1 s of source time at rate 1 moves the clock from 5'000'000 to 6'000'000.
    EXPECT_EQ(clock.GetTime(), 6'000'000);
    clock.SetRate(4.0);
    nowNs += 100'000'000;
    // At rate 4, 0.1 s of source time counts four times: 6'000'000 + 4 × 1'000'000 = 10'000'000.
    EXPECT_EQ(clock.GetTime(), 10'000'000);
    clock.Pause();
    nowNs += 500'000'000;
    // Pause keeps the value reached at 10'000'000, and the 0.5 s that pass afterwards add nothing.
    EXPECT_EQ(clock.GetTime(), 10'000'000);
}

TEST(PresentationClock, TheSoundDrivesItWhilePlayingAndHandsOverWithoutAJump) {
    int64_t nowNs = 0;
    bool sound = true;
    int64_t heard = 0;
    PresentationClock clock([&] { return nowNs; });
    // The callback writes the device position and returns whether sound is playing; the clock uses
    // that position only while the callback returns true.
    clock.SetAudioPosition([&](int64_t* t) {
        *t = heard;
        return sound;
    });
    clock.Start();
    nowNs = 100'000'000;
    heard = 900'000; // the device lags 10 ms behind the system time
    // With the system time alone the clock would read 1'000'000, but the device's 900'000 wins
    // while the callback returns true.
    EXPECT_EQ(clock.GetTime(), 900'000);
    sound = false; // the sound ran out
    nowNs += 50'000'000;
    // Once the sound stops, the clock goes on from the last heard 900'000 and adds the 50 ms of
    // system time (500'000 units), instead of jumping back to the system-time value.
    EXPECT_EQ(clock.GetTime(), 900'000 + 500'000);
}

TEST(Scheduler, PresentsLateAndNearSamplesAndWaitsForEarlyOnes) {
    const int64_t frame = 333'333;
    const int64_t q = frame / 4;
    struct Case {
        int64_t sampleTime, clockTime;
        float rate;
        int64_t waitMs;
        bool late;
    } cases[] = {
        {0, q + 1, 1.0f, 0, true},  // late by more than a quarter: now, late
        {0, q, 1.0f, 0, false},     // exactly a quarter late: now
        {3 * q, 0, 1.0f, 0, false}, // three quarters early: now
        {frame * 2, 0, 1.0f, (frame * 2 - 3 * q) / 10000, false},
        {frame * 2, 0, 2.0f, (frame * 2 - 3 * q) / 10000 / 2, false}, // scaled by the rate
        {frame * 2, 0, -1.0f, 0, true}, // backwards: a later time is behind
    };
    for (const Case& c : cases) {
        bool late = false;
        // Worked case: sample at 666'666 and clock at 0 is 416'667 early, so the wait is (416'667
        // − 249'999) / 10000 = 41 ms, halved by integer division to 20 ms at rate 2.
        const int64_t wait = Scheduler::WaitFor(c.sampleTime, c.clockTime, q, c.rate, &late);
        EXPECT_EQ(wait, c.waitMs) << c.sampleTime << " vs " << c.clockTime;
        EXPECT_EQ(late, c.late) << c.sampleTime << " vs " << c.clockTime;
    }
}

TEST(Scheduler, FrameDurationFromTheStreamOrOneThirtieth) {
    Scheduler s;
    s.SetFrameRate(25, 1);
    // 10'000'000 units per second over 25 frames per second gives 400'000 per frame.
    EXPECT_EQ(s.FrameDuration(), 400'000);
    s.SetFrameRate(0, 0);
    // A zero frame rate falls back to one thirtieth of a second, 333'333 units.
    EXPECT_EQ(s.FrameDuration(), 333'333);
}

class PresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        pipelinetest::App();
        window_ = std::make_unique<CVideoWindow>();
        engine_ = std::make_unique<D3DPresentEngine>(window_.get());
        presenter_ = std::make_unique<EVRCustomPresenter>(engine_.get());
        // The presenter is handed the fixture's mixer and clock, which are declared before the
        // owning pointers and so are destroyed after the presenter.
        ASSERT_EQ(presenter_->InitServicePointers(&mixer_, &clock_), kOk);
        VideoFormat f;
        f.width = 64;
        f.height = 48;
        f.pixelFormat = AV_PIX_FMT_YUV420P;
        // The 64×48 YUV420P type here is the one Picture() builds and the one GetNativeVideoSize
        // reports later.
        ASSERT_EQ(presenter_->SetMediaType(f), kOk);
        mixer_.Flush(1);
    }
    void TearDown() override {
        // The presenter goes first, then the engine drops the samples it still has queued or
        // skipped, so no sample outlives the objects it was taken from.
        presenter_.reset();
        engine_->DropPending();
        engine_->ReleaseSkipped();
    }
    // A decoded picture offered to the mixer from a thread (PutFrame blocks
    // until the presenter takes it).
    AVFrame* Picture() {
        // Allocates planes for a 64×48 YUV420P picture that matches the media type set in SetUp;
        // the caller frees it with av_frame_free.
        AVFrame* f = av_frame_alloc();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = 64;
        f->height = 48;
        av_frame_get_buffer(f, 0);
        return f;
    }

    PresentationClock clock_;
    VideoMixer mixer_;
    std::unique_ptr<CVideoWindow> window_;
    std::unique_ptr<D3DPresentEngine> engine_;
    std::unique_ptr<EVRCustomPresenter> presenter_;
};

TEST_F(PresenterTest, ExactlyTwoSamplesCirculate) {
    VideoSample* a = nullptr;
    VideoSample* b = nullptr;
    VideoSample* c = nullptr;
    // The pool holds two samples, so a third request gets kNoSampleAvailable while both are out.
    EXPECT_EQ(presenter_->Pool().GetSample(&a), kOk);
    EXPECT_EQ(presenter_->Pool().GetSample(&b), kOk);
    EXPECT_EQ(presenter_->Pool().GetSample(&c), kNoSampleAvailable);
    presenter_->Pool().ReturnSample(a);
    presenter_->Pool().ReturnSample(b);
    // Returning both samples brings the count in use back to zero.
    EXPECT_EQ(presenter_->Pool().InUse(), 0);
}

TEST_F(PresenterTest, OneTriggerLetsOnePictureThroughWhileTheSchedulerRuns) {
    ASSERT_EQ(presenter_->ProcessMessage(EVRCustomPresenter::MsgBeginStreaming), kOk);
    // Routes the mixer's input notification straight into the presenter, so PutFrame is serviced
    // on the same call path.
    mixer_.inputNotify = [&] {
        presenter_->ProcessMessage(EVRCustomPresenter::MsgProcessInputNotify);
    };
    presenter_->OnClockStart(EVRCustomPresenter::kPositionCurrent);
    // The first picture goes through and closes the gate.
    AVFrame* f = Picture();
    // The picture is stamped at 1 s with a duration of 400'000 units (one frame at 25 fps).
    ASSERT_TRUE(mixer_.PutFrame(f, 10'000'000, 400'000, 1));
    av_frame_free(&f);
    // After one picture the gate holds and no further pass is granted, so a second PutFrame would
    // not be taken until the next trigger.
    EXPECT_EQ(presenter_->Hold(), 1);
    EXPECT_EQ(presenter_->PassOne(), 0);
    EXPECT_EQ(presenter_->Pool().InUse(), 1) << "one picture is on its way";
    // The one picture has been taken from the mixer, which now has no pending input.
    EXPECT_FALSE(mixer_.HasInput());
    // Stopping the clock and ending streaming leave the presenter idle before TearDown destroys
    // it.
    presenter_->OnClockStop();
    presenter_->ProcessMessage(EVRCustomPresenter::MsgEndStreaming);
}

TEST_F(PresenterTest, PresentIntervalTwoDrawsEverySecondPictureAndRepaintAlways) {
    engine_->SetPresentInterval(2);
    // Not shown on screen: the window hands the samples back as it goes.
    VideoSample samples[5];
    for (VideoSample& s : samples) {
        // With interval 2, calls 1, 3 and 5 are drawn and calls 2 and 4 are skipped.
        engine_->PresentSample(&s, false);
    }
    // Calls 1, 3 and 5 are drawn; 2 and 4 are skipped.
    EXPECT_EQ(engine_->Stats().dropped, 2);
    // The counter now stands at 1 (the next call would be skipped); a
    // repaint resets it and is itself drawn.
    presenter_->RepaintVideo();
    // The repaint is drawn and not counted as dropped.
    EXPECT_EQ(engine_->Stats().dropped, 2);
    VideoSample s6;
    engine_->PresentSample(&s6, false);
    // The counter was reset by the repaint, so s6 is the skipped call and the dropped count rises
    // to 3.
    EXPECT_EQ(engine_->Stats().dropped, 3);
    VideoSample s7;
    engine_->PresentSample(&s7, false);
    EXPECT_EQ(engine_->Stats().dropped, 3);
    engine_->sampleFree = nullptr; // these samples are not the pool's
    // This runs before the local samples go out of scope, so the engine is left holding none of
    // them.
    engine_->DropPending();
    engine_->ReleaseSkipped();
}

TEST_F(PresenterTest, RectanglesAreChecked) {
    const NormalizedRect badSource{0.5f, 0.0f, 0.4f, 1.0f};
    // A source rectangle whose left edge (0.5) lies right of its right edge (0.4) is rejected.
    EXPECT_EQ(presenter_->SetVideoPosition(&badSource, nullptr), kInvalidArg);
    const PixelRect good{0, 0, 100, 50};
    EXPECT_EQ(presenter_->SetVideoPosition(nullptr, &good), kOk);
    const PixelRect inverted{100, 0, 0, 50};
    EXPECT_EQ(presenter_->SetVideoPosition(nullptr, &inverted), kInvalidArg);
    EXPECT_EQ(engine_->DestinationRect(), good) << "the old rectangle stays";
    int w = 0, h = 0, ax = 0, ay = 0;
    presenter_->GetNativeVideoSize(&w, &h, &ax, &ay);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // 64×48 reduces by their common factor 16 to an aspect ratio of 4:3.
    EXPECT_EQ(ax, 4);
    EXPECT_EQ(ay, 3);
}

TEST_F(PresenterTest, RateSupport) {
    float nearest = 0;
    EXPECT_EQ(presenter_->IsRateSupported(true, 4.0f, &nearest), kOk);
    // Without a frame rate the fastest rate without thinning is unbounded too.
    EXPECT_EQ(presenter_->IsRateSupported(false, 100.0f, &nearest), kOk);
    // The slowest rate reported is 0.
    EXPECT_EQ(presenter_->GetSlowestRate(), 0.0f);
}

TEST_F(PresenterTest, ClockEventsAfterShutdownAreRefused) {
    // Releasing the service pointers puts the presenter into the shut-down state that the calls
    // below report.
    presenter_->ReleaseServicePointers();
    EXPECT_EQ(presenter_->OnClockStart(0), kShutdown);
    EXPECT_EQ(presenter_->OnClockPause(), kShutdown);
    EXPECT_EQ(presenter_->ProcessMessage(EVRCustomPresenter::MsgFlush), kShutdown);
}

TEST(CPlayer, StartIsRefusedOutsideThePausedAndStoppedStates) {
    pipelinetest::App();
    CVideoWindow window;
    CPlayer player(&window);
    EXPECT_EQ(player.GetState(), CPlayer::StateClosed);
    // From StateClosed, Start returns kInvalidRequest and leaves the state as it was.
    EXPECT_EQ(player.Start(), kInvalidRequest);
    EXPECT_EQ(player.GetState(), CPlayer::StateClosed);
    // A failed open leaves the player closed rather than in a half-opened state.
    EXPECT_EQ(player.OpenFile("/nonexistent/file.mp4", nullptr), kFail);
    EXPECT_EQ(player.GetState(), CPlayer::StateClosed);
}

TEST(PlayerOps, SpeedCodesWithoutReversePlay) {
    struct Case {
        int code, current;
        float rate;
        int newCode;
    } cases[] = {
        {4, 1, 4.0f, 4},    {2, 1, 2.0f, 2},   {-2, 1, 0.5f, -2},
        {-4, 1, 0.25f, -4}, {-1, 1, 0.5f, -2}, {-1, -2, 1.0f, 1},
        {-1, 4, 1.0f, -1},  {1, 4, 1.0f, 1},   {7, 1, 1.0f, 7},
    };
    for (const Case& c : cases) {
        int code = c.code;
        // Positive codes give that multiple of normal speed, and −2 and −4 give a half and a
        // quarter. A code of −1 from normal speed steps down to half speed and rewrites the code
        // to −2. From −2 it returns to normal with code 1, and from 4 it gives rate 1 while
        // leaving the code at −1. Code 7 gives rate 1 and is left unchanged.
        EXPECT_EQ(SpeedRate(&code, c.current, false), c.rate) << c.code << " from " << c.current;
        EXPECT_EQ(code, c.newCode) << c.code << " from " << c.current;
    }
    int code = -2;
    // With reverse play allowed, −2 becomes a negative rate of −2.
    EXPECT_EQ(SpeedRate(&code, 1, true), -2.0f);
}

TEST(PlayerOps, ZoomRectangle) {
    const ZoomRect client{0, 0, 400, 200};
    ZoomPan z;
    ZoomRect out;
    EXPECT_FALSE(ComputeZoomRect(client, z, 160, 90, &out)) << "no zoom set: nothing applied";
    z.zoom = 2.0f;
    z.pointX = 100;
    z.pointY = 50;
    ASSERT_TRUE(ComputeZoomRect(client, z, 160, 90, &out));
    // h = 400: right grows by 3/4 of it, left by 1/4.
    EXPECT_EQ(out.left, -100);
    EXPECT_EQ(out.right, 700);
    // Vertically the point y = 50 is a quarter of the 200 height, so top moves out by 50 and
    // bottom by 150.
    EXPECT_EQ(out.top, -50);
    EXPECT_EQ(out.bottom, 350);
    z.panX = 10;
    z.panY = -5;
    ASSERT_TRUE(ComputeZoomRect(client, z, 160, 90, &out));
    // The pan is added after zooming: −100 + 10 and −50 − 5.
    EXPECT_EQ(out.left, -90);
    EXPECT_EQ(out.top, -55);
    // Keep-aspect at zoom 1 fits a 16:9 picture into the 2:1 view, centred,
    // grown by 2 pixels to the right and bottom.
    ZoomPan k;
    k.zoom = 1.0f;
    k.keepAspect = 1;
    ASSERT_TRUE(ComputeZoomRect(client, k, 160, 90, &out));
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.bottom, 202);
    // The 200-pixel height fixes the width at 200 × 16 / 9 = 355 (truncated), centred at (400 −
    // 355) / 2 = 22.
    EXPECT_EQ(out.left, (400 - 355) / 2);
    EXPECT_EQ(out.right, (400 - 355) / 2 + 355 + 2);
    ZoomPan shrink;
    shrink.zoom = -1.0f;
    // A negative zoom makes the rectangle's right lie left of its left, so nothing is applied.
    EXPECT_FALSE(ComputeZoomRect(client, shrink, 160, 90, &out)) << "an inverted rectangle";
}

TEST(FrameColor, MatrixAndRangeFromTheStreamsTagsOrFromThePictureHeight) {
    struct Case {
        const char* name;
        int colorspace, range, format, height;
        YuvColor want;
    };
    const Case cases[] = {
        {"BT.709 tag", AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV420P, 480,
         YuvColor::Bt709()},
        {"BT.601 (SMPTE 170M) tag", AVCOL_SPC_SMPTE170M, AVCOL_RANGE_UNSPECIFIED,
         AV_PIX_FMT_YUV420P, 1080, YuvColor::Bt601()},
        {"BT.601 (BT.470 BG) tag, full range", AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG,
         AV_PIX_FMT_YUV420P, 576, YuvColor::Bt601(true)},
        {"BT.2020 tag", AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV420P, 2160,
         YuvColor::Bt2020()},
        {"untagged, 720 lines", AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P,
         720, YuvColor::Bt709()},
        {"untagged, 719 lines", AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P,
         719, YuvColor::Bt601()},
        {"untagged full-range pixel format", AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
         AV_PIX_FMT_YUVJ420P, 1440, YuvColor::Bt709(true)},
        {"RGB matrix tag is no Y'CbCr matrix: by height", AVCOL_SPC_RGB, AVCOL_RANGE_MPEG,
         AV_PIX_FMT_NV12, 360, YuvColor::Bt601()},
    };
    for (const Case& c : cases) {
        // A Y'CbCr matrix tag decides the matrix. Without one, a height of 720 lines or more gives
        // BT.709 and less gives BT.601. A full-range pixel format (the J formats) gives full range
        // even when the range is untagged.
        EXPECT_EQ(ColorForTags(c.colorspace, c.range, c.format, c.height), c.want) << c.name;
    }
}

TEST(FrameColor, ShaderTermsTurnReferenceColoursBackIntoRgb) {
    // Y'CbCr of pure red and of mid grey, per matrix and range, as an encoder
    // writes them (8-bit, normalised to 0..1 as the shader samples them).
    struct Case {
        const char* name;
        YuvColor color;
        double y, cb, cr; // 8-bit code values
        double r, g, b;   // expected, 0..1
    };
    const Case cases[] = {
        {"BT.709 limited red", YuvColor::Bt709(), 63.0, 102.0, 240.0, 1.0, 0.0, 0.0},
        {"BT.601 limited red", YuvColor::Bt601(), 81.0, 90.0, 240.0, 1.0, 0.0, 0.0},
        {"BT.601 full red", YuvColor::Bt601(true), 76.0, 85.0, 255.5, 1.0, 0.0, 0.0},
        {"limited grey", YuvColor::Bt709(), 126.0, 128.0, 128.0, 110.0 / 219, 110.0 / 219,
         110.0 / 219},
        {"full black", YuvColor::Bt709(true), 0.0, 128.0, 128.0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const YuvColor::Shader t = c.color.ShaderTerms();
        // Code values are normalised by 255 before the shader's offsets are subtracted, as a
        // texture sample would be.
        const double in[3] = {c.y / 255 - t.offset[0], c.cb / 255 - t.offset[1],
                              c.cr / 255 - t.offset[2]};
        double rgb[3];
        for (int row = 0; row < 3; ++row) {
            // The matrix is laid out with each input's three coefficients contiguous: entries 0–2
            // multiply Y', 3–5 Cb and 6–8 Cr.
            rgb[row] = t.matrix[static_cast<size_t>(row)] * in[0] +
                       t.matrix[static_cast<size_t>(3 + row)] * in[1] +
                       t.matrix[static_cast<size_t>(6 + row)] * in[2];
        }
        // A tolerance of 0.01 is about 2.5 of 255 code values, enough to absorb the rounding in
        // the 8-bit reference values, such as limited grey (126 − 16) / 219 = 110/219.
        EXPECT_NEAR(rgb[0], c.r, 0.01) << c.name;
        EXPECT_NEAR(rgb[1], c.g, 0.01) << c.name;
        EXPECT_NEAR(rgb[2], c.b, 0.01) << c.name;
    }
}

} // namespace
