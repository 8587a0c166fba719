// The CSV list of the source (command 38016): the folder prompt, the check
// that the source has recordings and the overwrite question on the
// user-interface thread; the export on the tool's worker ("先頭" cancels it
// and leaves no file); the failure or the completion at its end, and the
// folder remembered after a written list.
#pragma once

#include "tools/FileToolPeers.h"

namespace kestrel {

class ToolJob;

class CsvCommand {
public:
    explicit CsvCommand(const FileToolPeers& peers) : p_(peers) {}

    // False when it ended before the tool started (cancelled or refused).
    bool Start();

private:
    struct Work;
    static void Run(Work& work, ToolJob& job);

    FileToolPeers p_;
};

} // namespace kestrel
