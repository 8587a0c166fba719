// Opening what the user pointed the viewer at: the paths of its command line
// (a file manager's "Open with" on the card's folder or on recordings) and
// folders or recordings dropped onto the main window. They open as the
// source dialog's choice would, through the file manager's own opening.
#pragma once

#include <playcore/StartupSource.h>

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace kestrel {

class CFilerContainerDlg;
class CSkinButton;
class PlaybackCommands;
class StartupPrompts;
class UiResources;

// What opening a pointed-at source drives, handed over by the main window.
struct PointedSourcePeers {
    QWidget& window; // takes the drops; parent of the message box
    const UiResources& ui;
    StartupPrompts& prompts;
    CFilerContainerDlg& filer;
    PlaybackCommands& playback;
    const CSkinButton& browse; // a source may open exactly when it may be pressed
    std::function<void()> refreshButtons;
    std::function<bool()> toolRunning;
};

// The source `paths` stand for (playcore::SourceForPaths with the mounted
// removable media); each path left out is written to stderr as one line
// "BrivonaS: <path>: <why>".
std::optional<playcore::StartupSource> PointedSourceFor(const QStringList& paths);

// Opens `source` in the running main window as the browse command does
// after its dialog: playback stops, the file manager empties, the source is
// read ahead and opened; the join form and CSV follow its kind.
void OpenPointedSource(const PointedSourcePeers& peers, const playcore::StartupSource& source);

// Tells the user that nothing they pointed at could be opened: the message
// box with text 101 ("動画ファイルがありません。"), caption "ERROR".
void ReportNothingToOpen(QWidget& parent, const UiResources& ui, StartupPrompts& prompts);

// Whether a source may be opened now: exactly when the browse button could
// be pressed (shown and enabled: no file tool running, not in full screen).
bool CanOpenPointedSource(const PointedSourcePeers& peers);

// Makes the main window accept dropped folders and recording files (local
// files only) and open them as above. Installed once, owned by the window.
void AcceptDroppedSources(const PointedSourcePeers& peers);

} // namespace kestrel
