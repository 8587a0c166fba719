// The file tools of the bottom row and the movie view's menu: the CSV list of
// the source (38016), the join of consecutive recordings (38007 in its join
// form) or the upload conversion (38007 in its conversion form), delete to
// the trash (38014), the still snapshot (38006) and the clip (38204). One
// command object per tool, each prepared on the user-interface thread, run
// on the file-tool frame's worker and finished on the user-interface thread
// (FileToolPeers.h); this class only routes commands and the delete's
// list-change message to them.
#pragma once

#include "shell/AppMessage.h"
#include "tools/ClipCommand.h"
#include "tools/CsvCommand.h"
#include "tools/DeleteCommand.h"
#include "tools/JoinCommand.h"
#include "tools/SnapshotCommand.h"
#include "tools/UploadConversionCommand.h"

namespace kestrel {

class FileTools {
public:
    explicit FileTools(const FileToolPeers& peers);

    // True when the command is one of the file tools' (carried out or refused).
    bool OnCommand(int commandId);
    // UM_LIST_CHANGED: the source is read again after a delete.
    bool OnMessage(const AppMessage& message);

private:
    FileToolPeers p_;
    CsvCommand csv_;
    JoinCommand join_;
    UploadConversionCommand conversion_;
    DeleteCommand delete_;
    SnapshotCommand snapshot_;
    ClipCommand clip_;
};

} // namespace kestrel
