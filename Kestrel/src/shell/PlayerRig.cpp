/*
 * Builds the two player contexts and keeps each camera's port on a camera without a movie until
 * its context initialises, then on that context's own camera. Every port change passes through
 * SetCameraPort, which reports it to the registered callback.
 */
#include "shell/PlayerRig.h"

#include "views/PlayerCamera.h"

#include <player/CPlayer.h>

namespace kestrel {

PlayerRig::PlayerRig() : ops_(player::MakePlayerOps()) {
    // The ports are valid before Init, so cameraPort can be read at once; no callback fires here.
    cameras_ = {&noMovie_[0], &noMovie_[1]};
}

PlayerRig::~PlayerRig() = default;

void PlayerRig::Init(const std::array<player::CVideoWindow*, 2>& videos, const QString& fontFace,
                     bool hardwareDecode) {
    for (int camera = 0; camera < 2; ++camera) {
        const std::size_t i = Index(camera);
        // A PlayerCamera is built even when its context fails; only a successful Init moves the
        // port to it.
        playerCameras_[i] = std::make_unique<PlayerCamera>(contexts_[i], ops_, moments_[i]);
        if (ops_.Init(contexts_[i], videos[i], fontFace)) {
            SetCameraPort(camera, playerCameras_[i].get());
        }
    }
    for (player::PlayerContext& context : contexts_) {
        ops_.SetDecodeOption(context, hardwareDecode ? 1 : 0);
    }
}

void PlayerRig::Uninit() {
    for (int camera = 0; camera < 2; ++camera) {
        // The port is reset, and listeners told, before the context is torn down; only initialised
        // contexts are uninitialised.
        SetCameraPort(camera, nullptr);
        if (ops_.IsInitialized(contexts_[Index(camera)])) {
            ops_.Uninit(contexts_[Index(camera)]);
        }
    }
}

void PlayerRig::SetCameraPort(int camera, CameraPort* port) {
    // Null falls back to this camera's no-movie object, and the callback also receives the drag
    // record.
    CameraPort* p = port != nullptr ? port : &noMovie_[Index(camera)];
    cameras_[Index(camera)] = p;
    if (changed_) {
        changed_(camera, *p, moments_[Index(camera)]);
    }
}

} // namespace kestrel
