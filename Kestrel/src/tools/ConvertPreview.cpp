/*
 * Plays a movie through the converter on a background thread as a live preview. Each converted
 * picture is scaled into a fixed-size RGB32 image and posted to the window, and only one image is
 * in flight at a time. SetOverlay stores new options under overlayLock_ and ends the current pass,
 * so the loop starts a new pass with them. The loop repeats until Stop requests both stop sources
 * and joins the thread. Start and the destructor both call Stop, so at most one loop runs.
 */
#include "tools/ConvertPreview.h"

#include <player/CrossThread.h>
#include <player/MovieConverter.h>
#include <player/PictureScaler.h>

#include <QMetaObject>

#include <chrono>
#include <condition_variable>

namespace kestrel {

ConvertPreview::ConvertPreview(player::MaskRegions& regions, QSize size)
    : regions_(regions), size_(size) {}

ConvertPreview::~ConvertPreview() {
    Stop();
}

void ConvertPreview::Start(const std::string& sourcePath, QWidget* window,
                           std::function<void(const QImage&)> show) {
    Stop();
    {
        std::lock_guard lock(overlayLock_);
        // Stop left the old source stopped, so reusing it would end the new loop before its first
        // pass.
        stopLoop_ = std::stop_source();
    }
    window_ = window;
    show_ = std::move(show);
    // The thread uses this object, and the join in Stop, which the destructor also calls, must
    // finish before the members go.
    thread_ = std::thread([this, sourcePath] { Loop(sourcePath); });
}

void ConvertPreview::SetOverlay(const player::OverlayOptions& options,
                                std::shared_ptr<const player::GlyphAtlas> atlas) {
    std::lock_guard lock(overlayLock_);
    overlay_ = options;
    atlas_ = std::move(atlas);
    // The running pass ends; the loop starts the next one.
    stopPass_.request_stop();
}

void ConvertPreview::Stop() {
    {
        std::lock_guard lock(overlayLock_);
        stopLoop_.request_stop();
        stopPass_.request_stop();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ConvertPreview::Loop(std::string sourcePath) {
    player::PictureScaler scaler;
    std::stop_token stopping;
    {
        std::lock_guard lock(overlayLock_);
        // Start replaces stopLoop_ under the same lock, so the token is taken under it too.
        stopping = stopLoop_.get_token();
    }
    while (!stopping.stop_requested()) {
        player::ConvertRequest request;
        {
            // A stop of the loop comes either before this (and is seen
            // below) or after it (and stops this pass too).
            std::lock_guard lock(overlayLock_);
            request.overlay = overlay_;
            request.overlayAtlas = atlas_;
            // A fresh source for each pass, because SetOverlay or Stop stopped the previous one.
            stopPass_ = std::stop_source();
            request.stop = stopPass_.get_token();
        }
        if (stopping.stop_requested()) {
            break;
        }
        request.sourcePath = sourcePath;
        request.liveRegions = &regions_;
        request.paced = true;
        request.pictureSink = [&](const player::ConvertedPicture& p) {
            // While the window has an image queued, new pictures are dropped, so posted calls
            // never pile up.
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
                // Clearing the flag here keeps later pictures from being dropped for good when
                // there is no target.
                pending_ = false;
                return;
            }
            // The flag is cleared on the window's side, after it has taken the image, so the next
            // picture may be produced.
            player::PostCall(target, [this, image] {
                pending_ = false;
                if (show_) {
                    show_(image);
                }
            });
        };
        const player::ConvertResult result = player::ConvertMovie(request);
        if (result.status == player::ConvertStatus::Failure) {
            // Only failed passes are counted. A pass that ends by stopping loops straight into the
            // next one.
            ++failures_;
            // A file that cannot be played is not retried in a busy loop:
            // a second's pause, which a stop ends.
            std::mutex pauseMutex;
            std::unique_lock pause(pauseMutex);
            // The predicate never holds, so this returns after one second or as soon as the loop's
            // stop is requested. The local mutex exists only to satisfy the wait.
            std::condition_variable_any().wait_for(pause, stopping, std::chrono::seconds(1),
                                                   [] { return false; });
        }
    }
}

} // namespace kestrel
