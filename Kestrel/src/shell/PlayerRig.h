// The two player contexts (0 main camera, 1 rear camera), their operation
// table, the per-camera drag and zoom records and the camera each of them is
// reached through: the context's own camera once it initialised, a camera
// without a movie before that and after shutdown. Whoever shows a camera
// (the movie views, the controller pad) is told through the camera-change
// callback the main window wires; nothing else hands cameras out.
#pragma once

#include "views/CameraPort.h"

#include <player/CMoment.h>
#include <player/PlayerContext.h>
#include <player/PlayerOps.h>

#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace player {
class CVideoWindow;
}

namespace kestrel {

class PlayerCamera;

class PlayerRig {
public:
    // Called with the camera's new port and its drag record whenever a
    // camera is switched (UI thread).
    using CameraChanged = std::function<void(int camera, CameraPort&, player::CMoment&)>;

    PlayerRig();
    ~PlayerRig();
    PlayerRig(const PlayerRig&) = delete;
    PlayerRig& operator=(const PlayerRig&) = delete;

    void OnCameraChanged(CameraChanged changed) { changed_ = std::move(changed); }
    // Initialises both contexts on their video windows (null without
    // OpenGL); a context that initialised is usable with no movie open. The
    // decode option goes to both: the main camera's movie is the one that
    // profits most from hardware decoding.
    void Init(const std::array<player::CVideoWindow*, 2>& videos, const QString& fontFace,
              bool hardwareDecode);
    // The cameras fall back to ones without a movie, then the contexts go.
    void Uninit();

    // A camera's port; null returns to "no movie".
    void SetCameraPort(int camera, CameraPort* port);
    CameraPort& cameraPort(int camera) const { return *cameras_[Index(camera)]; }
    player::CMoment& moment(int camera) { return moments_[Index(camera)]; }
    const player::CMoment& moment(int camera) const { return moments_[Index(camera)]; }
    player::PlayerContext& context(int camera) { return contexts_[Index(camera)]; }
    const player::PlayerOps& ops() const { return ops_; }

private:
    static std::size_t Index(int camera) { return static_cast<std::size_t>(camera); }

    std::array<player::CMoment, 2> moments_{};
    player::PlayerOps ops_;
    std::array<player::PlayerContext, 2> contexts_;
    std::array<std::unique_ptr<PlayerCamera>, 2> playerCameras_;
    std::array<NoMovieCamera, 2> noMovie_{};
    std::array<CameraPort*, 2> cameras_{};
    CameraChanged changed_;
};

} // namespace kestrel
