// What the user pointed the viewer at: paths given on its command line (a
// file manager's "Open with") or dropped onto its window. A folder becomes a
// folder source, the mount point of a removable medium an SD-card source and
// a recording file a file source: the same three kinds the source dialog
// offers. Paths that are none of these are reported, never opened.
#pragma once

#include "playcore/RemovableDrives.h"
#include "playcore/StartupSource.h"

#include <optional>
#include <string>
#include <vector>

namespace playcore {

struct PointedSource {
    std::optional<StartupSource> source; // nothing when no path could be opened
    // One line per path left out: "<path>: <why>".
    std::vector<std::string> problems;
};

// Decides the source for `paths` (relative ones count from the current
// directory). The first usable path decides; the partner file of a chosen
// recording (its other camera) belongs to it and is not reported. Only
// stat() and the recording's trailer are read, and only of regular files, so
// a FIFO or a device among the paths cannot hold the caller.
PointedSource SourceForPaths(const std::vector<std::string>& paths, const RemovableDrives& drives);

} // namespace playcore
