// What a file tool drives, handed to it by the main window that owns the
// parts: the window its questions and dialogs belong to (which also receives
// the worker's posted messages), the texts and prompts, the frame the tool
// runs in, playback (stopped before a tool touches files and reopened at its
// end), the file manager whose recordings it works on and the two movie
// views (the snapshot draws them again at its own size).
//
// Every tool follows one pattern: Start() prepares on the user-interface
// thread (questions, dialogs, checks), the file work runs on the frame's
// worker with only what Start() gathered, and the finish step runs on the
// user-interface thread after the worker was joined. What the finish needs
// travels with the tool, so a tool object holds no state between runs.
#pragma once

#include <array>
#include <mutex>
#include <string>

class QWidget;

namespace kestrel {

class CFilerContainerDlg;
class CMovieStatic;
class FileToolFrame;
class PlaybackCoordinator;
class StartupPrompts;
class UiResources;
struct WindowState;

struct FileToolPeers {
    QWidget& owner;
    const UiResources& ui;
    StartupPrompts& prompts;
    FileToolFrame& frame;
    PlaybackCoordinator& playback;
    CFilerContainerDlg& filer;
    std::array<CMovieStatic*, 2> views;
    const WindowState& window; // the keep-aspect flag the views are put back to
    bool glAvailable;          // the join's mask dialog previews with OpenGL
    bool hardwareDecode;       // DECODE/HW as read at start-up
};

// The text id of "no failure text": the failure has already been shown or
// needs none.
inline constexpr int kNoFailureText = 0;

// A worker's failure: the text id and the system's reason, set on the worker
// and shown on the user-interface thread once the tool has ended.
class ToolFailure {
public:
    void Set(int text, std::string reason);
    // Shows the failure (nothing when none was set) and clears it.
    void Show(const FileToolPeers& peers);

private:
    std::mutex lock_;
    int text_ = kNoFailureText;
    std::string reason_;
};

// Shows a failure text with the system's reason below it.
void ShowToolFailure(const FileToolPeers& peers, int text, const std::string& reason);

// Stops playback and closes both movies, so no file is open while a tool
// reads, writes or moves it.
void ReleaseMovies(PlaybackCoordinator& playback);

// True when something (a file, a folder, a dangling link) has that name.
bool PathExists(const std::string& path);

} // namespace kestrel
