// The join of consecutive recordings (38007 while the join button is in its
// join form): on the user-interface thread the folder prompt, the selection
// dialog, the space check, the refusal to replace a recording being joined,
// the overwrite question and, for an upload-converted copy, the mask dialog;
// on the tool's worker the join (and the conversion after it); at the end
// the chosen rows unmarked and the failure shown. A cancelled join leaves no
// output behind, and the recordings are only read.
#pragma once

#include "tools/FileToolPeers.h"

namespace kestrel {

class ToolJob;

class JoinCommand {
public:
    explicit JoinCommand(const FileToolPeers& peers) : p_(peers) {}

    // False when it ended before the tool started (cancelled, refused or
    // failed, with its message shown).
    bool Start();

private:
    struct Work;
    static void Run(Work& work, ToolJob& job);
    static void Finish(const FileToolPeers& peers, Work& work);

    FileToolPeers p_;
};

} // namespace kestrel
