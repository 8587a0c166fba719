#include "tools/ConvertPreview.h"

#include <player/CrossThread.h>
#include <player/MovieConverter.h>
#include <player/PictureScaler.h>

#include <QMetaObject>

#include <chrono>

namespace kestrel {

ConvertPreview::ConvertPreview(player::MaskRegions& regions, QSize size)
    : regions_(regions), size_(size) {}

ConvertPreview::~ConvertPreview() {
    Stop();
}

void ConvertPreview::Start(const std::string& sourcePath, QWidget* window,
                           std::function<void(const QImage&)> show) {
    Stop();
    stop_ = false;
    cancel_ = false;
    window_ = window;
    show_ = std::move(show);
    thread_ = std::thread([this, sourcePath] { Loop(sourcePath); });
}

void ConvertPreview::SetOverlay(const player::OverlayOptions& options,
                                std::shared_ptr<const player::GlyphAtlas> atlas) {
    {
        std::lock_guard lock(overlayLock_);
        overlay_ = options;
        atlas_ = std::move(atlas);
    }
    // The running pass ends at its next frame; the loop starts the next one.
    cancel_ = true;
}

void ConvertPreview::Stop() {
    stop_ = true;
    cancel_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ConvertPreview::Loop(std::string sourcePath) {
    player::PictureScaler scaler;
    while (!stop_) {
        player::ConvertRequest request;
        {
            std::lock_guard lock(overlayLock_);
            request.overlay = overlay_;
            request.overlayAtlas = atlas_;
            cancel_ = false;
        }
        if (stop_) {
            break;
        }
        request.sourcePath = sourcePath;
        request.liveRegions = &regions_;
        request.paced = true;
        request.cancel = &cancel_;
        request.pictureSink = [&](const player::ConvertedPicture& p) {
            if (pending_.load()) {
                return; // the window has not shown the last one yet
            }
            QImage image(size_, QImage::Format_RGB32);
            if (!scaler.ToBgra(p, size_.width(), size_.height(), image.bits(),
                               static_cast<int>(image.bytesPerLine()))) {
                return;
            }
            pending_ = true;
            QWidget* target = window_.data();
            if (target == nullptr) {
                pending_ = false;
                return;
            }
            player::PostCall(target, [this, image] {
                pending_ = false;
                if (show_) {
                    show_(image);
                }
            });
        };
        const player::ConvertResult result = player::ConvertMovie(request);
        if (result.status == player::ConvertStatus::Failure) {
            ++failures_;
            // A file that cannot be played is not retried in a busy loop.
            for (int i = 0; i < 50 && !stop_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
}

} // namespace kestrel
