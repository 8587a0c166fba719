// The context menus of the file manager: a right click on a recording row
// offers "GPSトラックを書き出す" (the recording's drive) and
// "ファイルの場所を開く" (its folder in the desktop's file manager); one on a folder of the
// tree offers the folder's drive. A right click never changes the selection,
// so nothing starts playing. The export is the owner's command, reached
// through onExportTrack; opening the folder goes to the desktop
// (QDesktopServices, xdg-open on this system).
#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <string>

class QAction;
class QMenu;

namespace kestrel {

class CFileListCtrl;
class CFolderTreeCtrl;
class UiResources;

class FileContextMenu : public QObject {
    Q_OBJECT
public:
    FileContextMenu(QObject* parent, const UiResources& ui, CFolderTreeCtrl& tree,
                    CFileListCtrl& list);

    // Export the drive of `source` (a recording file or a folder); the save
    // dialog proposes `defaultName` (without extension).
    std::function<void(const std::string& source, const std::string& defaultName)> onExportTrack;

    // The menu on screen while it is open (tests drive it), else null.
    QMenu* openMenu() const { return open_; }

    // What a row's menu acts on: the main file, else the rear file; "" for
    // a point below the last row.
    std::string RecordingAt(QPoint viewportPoint) const;

private:
    void ShowForRow(QPoint viewportPoint);
    void ShowForFolder(QPoint viewportPoint);
    // Runs `menu` at `global` and returns the chosen action (null: none).
    QAction* Run(QMenu& menu, QPoint global);

    const UiResources& ui_;
    CFolderTreeCtrl& tree_;
    CFileListCtrl& list_;
    QMenu* open_ = nullptr;
};

// File name without its extension ("20240517_093000_A_M.MP4" ->
// "20240517_093000_A_M"); a folder path gives its last component.
std::string TrackDefaultName(const std::string& fileOrFolder);

} // namespace kestrel
