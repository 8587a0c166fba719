// Step mode: the session paused and muted while a thread announces one
// frame number a second to the video window.
#include "PlayerOpsShared.h"

#include "player/CPlayer.h"
#include "player/CVideoWindow.h"
#include "player/PlayerMessages.h"

#include <chrono>

namespace player::ops {

void StopStepThread(PlayerContext& ctx) {
    {
        std::lock_guard wake(ctx.step.wakeLock);
        ctx.step.running = 0.0f;
    }
    ctx.step.wake.notify_all();
    if (ctx.step.thread.joinable()) {
        ctx.step.thread.join();
    }
}

bool SetStepMode(PlayerContext& ctx, float value) {
    ContextLock lock(ctx);
    StopStepThread(ctx);
    if (value != 0.0f) {
        if (ctx.framePeriod == 0.0f || !ctx.renderer) {
            return false;
        }
        ctx.renderer->SetVolume(0);
        ctx.renderer->Start();
        ctx.step.counter = GetPosition(ctx);
        if (ctx.renderer->GetState() == CPlayer::StateStarted) {
            ctx.renderer->Pause();
        }
        ctx.step.running = value;
        // The thread gets what it needs by value; of the context it only
        // touches the atomics.
        PlayerContext* c = &ctx;
        CVideoWindow* window = ctx.videoWindow;
        const int64_t frameCount = ctx.frameCount;
        ctx.step.thread = std::thread([c, window, frameCount] {
            using Clock = std::chrono::steady_clock;
            // About once a second, until step mode is stopped. The due time
            // comes from the clock, so a loaded machine whose waits run long
            // does not stretch the second.
            auto due = Clock::now() + std::chrono::seconds(1);
            for (;;) {
                {
                    std::unique_lock wake(c->step.wakeLock);
                    if (c->step.wake.wait_until(wake, due,
                                                [c] { return c->step.running.load() == 0.0f; })) {
                        break;
                    }
                }
                due = Clock::now() + std::chrono::seconds(1);
                if (c->playState.load() == PlayState::Paused) {
                    continue; // paused: this second's frame is not announced
                }
                const int64_t frame = c->step.counter.load();
                PostPlayerMessage(window, kMsgStepFrame, 0, frame);
                c->step.counter = frame + 1;
                if (frame + 1 >= frameCount) {
                    PostPlayerMessage(window, kMsgStepEnd, 0, frame + 1);
                    c->step.counter = 0;
                    break;
                }
            }
        });
    } else {
        if (ctx.renderer) {
            ctx.renderer->Start();
        }
        SetSpeed(ctx, ctx.speedCode);
    }
    ctx.step.value = value;
    return true;
}

} // namespace player::ops
