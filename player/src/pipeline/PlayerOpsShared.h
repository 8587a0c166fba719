// What the files of the operation table share: the context's locks, the
// helpers that expect the context lock held, and the operations defined
// apart from the table's own file.
#pragma once

#include "player/PlayerContext.h"

#include <QString>

#include <mutex>
#include <string>

namespace player {

class D3DPresentEngine;

namespace ops {

// The context lock; recursive, so an operation may call another.
struct ContextLock : std::lock_guard<std::recursive_mutex> {
    explicit ContextLock(PlayerContext& c) : lock_guard(c.lock) {}
};
// The reader lock, taken after the context lock when both are held.
struct ReaderLock : std::lock_guard<std::mutex> {
    explicit ReaderLock(PlayerContext& c) : lock_guard(c.readerLock) {}
};

// An operation that needs the display does nothing while a session exists
// whose topology is not ready; without any session there is nothing to do
// either. Called under the context lock.
bool DisplayReady(const PlayerContext& ctx);
// The helpers below expect the context lock to be held.
void ApplyVolume(PlayerContext& ctx);
D3DPresentEngine* EngineOf(PlayerContext& ctx);
// Applies the stored 2D zoom to the presenter's destination rectangle.
bool ApplyZoom(PlayerContext& ctx);
// Stops the step thread and waits for it.
void StopStepThread(PlayerContext& ctx);

bool GetVideoSize(PlayerContext& ctx, int* width, int* height);
int SetSpeed(PlayerContext& ctx, int code);
int64_t GetPosition(PlayerContext& ctx);

// Step mode on (`value` != 0) or off (StepMode.cpp).
bool SetStepMode(PlayerContext& ctx, float value);

// The overlay text and the snapshot (PlayerPicture.cpp).
bool ShowOverlayText(PlayerContext& ctx, const QString& text);
int HideOverlayText(PlayerContext& ctx);
bool SaveSnapshot(PlayerContext& ctx, const std::string& path, std::string* error);

} // namespace ops
} // namespace player
