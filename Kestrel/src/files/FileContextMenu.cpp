/*
 * Gives the recording list and the folder tree their own right-click menus. The constructor
 * switches both widgets to custom menus and sends each request, with its point in viewport
 * coordinates, to a builder. Each builder turns the point into a recording path or a folder path
 * and runs a stack-owned menu through Run. It then acts on the chosen action: an export goes to
 * the owner's onExportTrack with a default name from TrackDefaultName, and opening the location
 * goes to the desktop.
 */
#include "files/FileContextMenu.h"

#include "files/CFileListCtrl.h"
#include "files/CFolderTreeCtrl.h"
#include "skin/UiResources.h"

#include <playcore/UiText.h>

#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QUrl>
#include <filesystem>

namespace kestrel {

namespace fs = std::filesystem;

std::string TrackDefaultName(const std::string& fileOrFolder) {
    fs::path p(fileOrFolder);
    // Strips trailing separators, so "a/b/" becomes "a/b" and names the folder "b". A root such as
    // "/" has no relative part, so the loop stops there.
    while (!p.empty() && !p.has_filename() && p.has_relative_path()) {
        p = p.parent_path(); // "folder/" names the folder
    }
    // Asks the disk, so a folder called "x.y" keeps its dot, while a file or a missing path loses
    // its last extension.
    if (fs::is_directory(p)) {
        return p.filename().string();
    }
    return p.stem().string();
}

FileContextMenu::FileContextMenu(QObject* parent, const UiResources& ui, CFolderTreeCtrl& tree,
                                 CFileListCtrl& list)
    : QObject(parent), ui_(ui), tree_(tree), list_(list) {
    // Both are scroll areas: the requested point is in viewport coordinates.
    list_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&list_, &QWidget::customContextMenuRequested, this,
            [this](QPoint p) { ShowForRow(p); });
    tree_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&tree_, &QWidget::customContextMenuRequested, this,
            [this](QPoint p) { ShowForFolder(p); });
}

std::string FileContextMenu::RecordingAt(QPoint viewportPoint) const {
    const int row = list_.RowAt(viewportPoint);
    if (row < 0) {
        return {};
    }
    const std::optional<playcore::RecordingDescriptor> d = list_.DisplayedAt(row);
    if (!d) {
        return {};
    }
    // A recording without a main file falls back to its rear file. If both are empty the result is
    // "", and ShowForRow then shows no menu.
    return d->mainPath.empty() ? d->rearPath : d->mainPath;
}

QAction* FileContextMenu::Run(QMenu& menu, QPoint global) {
    // open_ is set only while exec's nested event loop runs, which is exactly when openMenu() can
    // reach the menu.
    open_ = &menu;
    QAction* chosen = menu.exec(global);
    open_ = nullptr;
    return chosen;
}

void FileContextMenu::ShowForRow(QPoint viewportPoint) {
    const std::string path = RecordingAt(viewportPoint);
    if (path.empty()) {
        return;
    }
    QMenu menu(&list_);
    menu.setObjectName(QStringLiteral("recordingMenu"));
    QAction* exportTrack = menu.addAction(ui_.Text(playcore::kUiTextExportTrack));
    QAction* openFolder = menu.addAction(ui_.Text(playcore::kUiTextOpenFileLocation));
    QAction* chosen = Run(menu, list_.viewport()->mapToGlobal(viewportPoint));
    // When onExportTrack is unset, choosing export does nothing.
    if (chosen == exportTrack && onExportTrack) {
        onExportTrack(path, TrackDefaultName(path));
    } else if (chosen == openFolder) {
        const std::string folder = fs::path(path).parent_path().string();
        // decodeName turns the locale-encoded path bytes back into a QString before the file URL
        // is built.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(folder.c_str())));
    }
}

void FileContextMenu::ShowForFolder(QPoint viewportPoint) {
    QTreeWidgetItem* item = tree_.itemAt(viewportPoint);
    // A click on empty tree space shows no menu.
    if (item == nullptr) {
        return;
    }
    const std::string folder = tree_.ItemPath(CFolderTreeCtrl::ToTreeItem(item));
    QMenu menu(&tree_);
    menu.setObjectName(QStringLiteral("folderMenu"));
    QAction* exportTrack = menu.addAction(ui_.Text(playcore::kUiTextExportTrack));
    QAction* chosen = Run(menu, tree_.viewport()->mapToGlobal(viewportPoint));
    if (chosen == exportTrack && onExportTrack) {
        onExportTrack(folder, TrackDefaultName(folder));
    }
}

} // namespace kestrel
