// The main window's upload conversion command (the join button while it shows
// the conversion form): the output folder prompt, the space check and the
// overwrite question, the mask dialog, then the conversion as the running
// file tool, and the error or completion at its end. The object may go as
// soon as Start returns: what the tool's end needs travels with the tool.
#pragma once

#include "tools/FileToolPeers.h"
#include "tools/UploadConversion.h"

#include <string>

namespace kestrel {

class UploadConversionCommand {
public:
    explicit UploadConversionCommand(const FileToolPeers& peers) : p_(peers) {}

    // Runs the command's steps up to the start of the tool. False when it
    // ended before (cancelled, refused or failed, with its message shown).
    bool Start();

    // After the tool (user-interface thread): the folder stored on success,
    // the error message with its reason on failure, nothing after a cancel.
    static void Finish(const FileToolPeers& peers, const std::string& folder, int status,
                       const std::string& reason);

private:
    static void Fail(const FileToolPeers& peers, const std::string& reason);

    FileToolPeers p_;
};

} // namespace kestrel
