// The mask dialog's preview job: a thread that plays the recording's main file
// through the conversion engine without writing, over and over, at the
// movie's pace, with the black band and the regions framed in red. Each
// picture is scaled to the preview's size and handed to the preview window by
// a queued call (one in flight at a time; a slow window skips pictures).
#pragma once

#include <player/ConvertOverlay.h>
#include <player/MaskRegions.h>

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace kestrel {

class ConvertPreview {
public:
    // `regions` is the job's region list, edited by the preview window.
    ConvertPreview(player::MaskRegions& regions, QSize size);
    ~ConvertPreview();
    ConvertPreview(const ConvertPreview&) = delete;
    ConvertPreview& operator=(const ConvertPreview&) = delete;

    // Starts the loop on `sourcePath`; `show` runs on the window's thread for
    // every picture that reaches it.
    void Start(const std::string& sourcePath, QWidget* window,
               std::function<void(const QImage&)> show);
    // The overlay the passes draw; a change starts the pass again from the
    // first frame with it. Any thread.
    void SetOverlay(const player::OverlayOptions& options,
                    std::shared_ptr<const player::GlyphAtlas> atlas);
    // Stops the loop and the running pass (a pass waiting for its next
    // picture, or the pause after a failed pass, ends at once) and waits
    // for the thread.
    void Stop();

    bool running() const { return thread_.joinable(); }
    // Passes that ended in a failure (a recording that cannot be played).
    int failures() const { return failures_.load(); }

private:
    void Loop(std::string sourcePath);

    player::MaskRegions& regions_;
    QSize size_;
    QPointer<QWidget> window_;
    std::function<void(const QImage&)> show_;
    std::atomic<bool> pending_{false};
    std::atomic<int> failures_{0};
    std::mutex overlayLock_;
    // Under overlayLock_: the overlay, the stop of the whole loop and the
    // stop of the running pass (a new source for every pass).
    player::OverlayOptions overlay_;
    std::shared_ptr<const player::GlyphAtlas> atlas_;
    std::stop_source stopLoop_;
    std::stop_source stopPass_;
    std::thread thread_;
};

} // namespace kestrel
