// The still snapshot (command 38006): the picture of each camera that holds
// a movie, at the current position, saved as a JPEG file named after the
// recording and the frame shown. Runs on the user-interface thread: the
// movie is paused, the folder asked for, and each camera's picture drawn
// again at its capture size - a fixed size by the main camera's view type,
// the movie's own size for the flat rear picture - with the view's aspect
// kept off, so the file does not depend on the window's size on screen.
// Afterwards the views are put back exactly as they were.
#pragma once

#include "tools/FileToolPeers.h"

#include <QSize>

#include <cstdint>
#include <string>

namespace kestrel {

// The size a camera's picture is saved at: 1280 x 720 for the split view and
// the sphere, 960 x 720 for the whole round frame, 2469 x 720 for the
// panorama (its on-screen proportions, 1 : 3.43), and the movie's own size
// for the flat picture (display mode 5). An unknown movie size gives an
// empty size (the view's own size is used then).
QSize SnapshotCaptureSize(int displayMode, QSize movieSize);

class SnapshotCommand {
public:
    explicit SnapshotCommand(const FileToolPeers& peers) : p_(peers) {}

    void Run();

private:
    // The frame of the picture on screen of the camera whose sensor track is
    // loaded (the one the graph and the panel show).
    std::int64_t ShownFrameIndex();
    // Saves `camera`'s picture at its capture size to `path`; false with
    // the reason in `error`.
    bool Capture(int camera, const std::string& path, std::string* error);

    FileToolPeers p_;
};

} // namespace kestrel
