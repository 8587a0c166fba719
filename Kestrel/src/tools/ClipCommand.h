// The movie view's "クリップを保存" command: the open recording is paused,
// the clip dialog offers the range around the current position, then the
// names, the space check and the overwrite question, and the clip is written
// by the core's clipping engine as the running file tool ("先頭" cancels it).
// Its end shows the completion or the failure. Nothing appears under a
// clip's name before both cameras' files are complete, and the recording's
// files are only read. The object may go as soon as Start returns: what the
// tool's end needs travels with the tool.
#pragma once

#include "tools/FileToolPeers.h"

#include <playcore/RecordingDescriptor.h>

#include <optional>
#include <string>

namespace kestrel {

class ClipCommand {
public:
    explicit ClipCommand(const FileToolPeers& peers) : p_(peers) {}

    // Runs the steps up to the start of the tool. False when it ended before
    // (cancelled, refused or failed, with its message shown).
    bool Start();

    // After the tool (user-interface thread): the folder stored on success,
    // the error message on failure, nothing after a cancel.
    static void Finish(const FileToolPeers& peers, const std::string& folder, int status,
                       const std::string& reason);

    // The time of day the recording's first frame was taken, in seconds
    // after midnight: its first GPS record's time once opened, else the time
    // in its file name; none when neither says.
    static std::optional<double> StartOfDay(const playcore::RecordingDescriptor& recording);

private:
    // The failure text, with the system's reason below it when there is one.
    static void Fail(const FileToolPeers& peers, const std::string& reason);

    FileToolPeers p_;
};

} // namespace kestrel
