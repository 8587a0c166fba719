// The file tools of the bottom row: the CSV list of the source (38016), the
// join of consecutive recordings (38007 while the join button is in its join
// form), delete to the trash (38014) and the still snapshot (38006).
//
// Every question, prompt and dialog runs on the user-interface thread before
// a tool starts; the file work then runs on the file-tool frame's worker,
// which reports progress and failures back (a failure's message is shown once
// the tool has ended). Players are stopped and their files closed before a
// tool touches files. A cancelled tool ("先頭") leaves no output behind.
#pragma once

#include "shell/AppMessage.h"

#include <playcore/RecordingDescriptor.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace kestrel {

class CKestrelDlg;
class UiResources;

class FileTools {
public:
    explicit FileTools(CKestrelDlg& dlg) : d_(dlg) {}

    // True when the command is one of the file tools' (carried out or refused).
    bool OnCommand(int commandId);
    // UM_LIST_CHANGED: the source is read again after a delete.
    bool OnMessage(const AppMessage& message);

    // Text of the question asked before a recording that cannot go to the
    // trash is deleted for good.
    static QString PermanentDeleteQuestion(const UiResources& ui, const QString& fileName);

private:
    void Csv();
    void Join();
    void Delete();
    // Stops playback and closes both movies, so no file is open while a tool
    // reads, writes or moves it.
    void ReleaseMovies();
    // The worker's failure: text id and the system's reason.
    void SetFailure(int text, std::string reason);
    // Shows the failure the worker left (text 0: none), with its reason.
    void ShowFailure();
    void ClearMarks(const playcore::RecordingList& chosen);
    void ReloadAfterDelete();

    CKestrelDlg& d_;
    // Recordings the delete could not move to the trash and the failure's
    // reason (worker → UI thread).
    std::mutex pendingLock_;
    int failureText_ = 0;
    std::string failureReason_;
    playcore::RecordingList untrashable_;
};

} // namespace kestrel
