// Delete to the trash (command 38014): the selection dialog on the
// user-interface thread, the moves to the trash on the tool's worker (last
// to first), then the source read again when the worker reports the list
// changed (UM_LIST_CHANGED), before the tool's end. A recording that cannot
// go to the trash is never deleted without asking: once the tool has ended
// the user is asked, one recording at a time, whether it goes for good.
#pragma once

#include "tools/FileToolPeers.h"

#include <playcore/RecordingDescriptor.h>

#include <QString>

#include <memory>

namespace kestrel {

class ToolJob;

class DeleteCommand {
public:
    explicit DeleteCommand(const FileToolPeers& peers) : p_(peers) {}

    // False when it ended before the tool started (cancelled or refused).
    bool Start();
    // UM_LIST_CHANGED: the source is read again (after the questions about
    // the recordings the trash did not take).
    void OnListChanged();

    // Text of the question asked before a recording that cannot go to the
    // trash is deleted for good.
    static QString PermanentDeleteQuestion(const UiResources& ui, const QString& fileName);

private:
    struct Work;
    static void Run(Work& work, ToolJob& job, QWidget* target);
    // Asks about each recording the trash refused and deletes those the user
    // lets go.
    void DeleteForGood(const playcore::RecordingList& untrashable);

    FileToolPeers p_;
    // The running delete's work, until its list change has been handled.
    std::shared_ptr<Work> running_;
};

} // namespace kestrel
