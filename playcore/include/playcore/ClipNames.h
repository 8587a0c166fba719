// Names of clips. A clip is named as a join of one recording: the join
// prefix with a count of one ("JM01_", "JR01_", "JB01_" for both cameras) and
// the source's own name (without a join prefix of its own), whose time of day
// is moved on to the clip's first second. So the viewer's name tests list it
// as a recording with the source's trigger and file number, the two files of
// a both-camera clip pair with each other (same prefix and second), a clip
// never takes the name of a camera's own recording, and clips of different
// moments of one recording get different names.
#pragma once

#include "playcore/JoinNames.h"

#include <string>

namespace playcore {

// Output paths in `folder` for a clip of the recording whose files are
// `mainPath` and `rearPath` (either may be empty; a camera left out by
// `mode` gets no name), starting `startSec` seconds into it. Both names take
// their time of day from the main file's name (the rear file's when there is
// no main file), so that the two files of a clip pair whatever second each
// source started in. A clip that runs on into the next recording holds two
// (`recordings` 2: "JB02_"), as the join of the two parts names it.
JoinOutputNames MakeClipOutputNames(const std::string& folder, JoinMode mode,
                                    const std::string& mainPath, const std::string& rearPath,
                                    double startSec, int recordings = 1);

} // namespace playcore
