/*
 * Turns paths from the command line or from a drop on the main window into one startup source and
 * opens it through the file manager. PointedSourceFor maps the paths to a source, and
 * OpenPointedSource resets playback and the file manager before asking the manager to open it.
 * CanOpenPointedSource gates both the drops and the opening on the browse button's state.
 * AcceptDroppedSources installs a DropOpener, parented to the window, which consumes the window's
 * drag and drop events and runs the same checks and opening.
 */
#include "files/PointedSource.h"

#include "files/CFilerContainerDlg.h"
#include "playback/PlaybackCommands.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/CSkinButton.h"
#include "skin/UiResources.h"

#include <playcore/PointedSource.h>
#include <playcore/RemovableDrives.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cstdio>

namespace kestrel {

namespace {

// Text shown when nothing pointed at is a folder, a card or a recording.
constexpr int kNoMovieFilesText = 101;

// The local paths among the dropped addresses.
QStringList LocalPaths(const QMimeData* data) {
    QStringList paths;
    // A null or URL-less payload gives an empty list, which the filter treats as nothing to open.
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        // Non-local URLs are skipped, so a drop made only of remote addresses is refused.
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

class DropOpener : public QObject {
public:
    explicit DropOpener(const PointedSourcePeers& peers) : QObject(&peers.window), k_(peers) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the window's own events are handled here; all others pass on untouched.
        if (watched != &k_.window) {
            return false;
        }
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Checked on every move, so the cursor shows refusal while a tool runs or browsing is
            // disabled.
            if (!LocalPaths(drag->mimeData()).isEmpty() && CanOpenPointedSource(k_)) {
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            // Returning true consumes the event, so the window's own drag handlers never see it.
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = LocalPaths(drop->mimeData());
            // Checked again at drop time, because the state may have changed during the drag.
            if (paths.isEmpty() || !CanOpenPointedSource(k_)) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            if (const auto source = PointedSourceFor(paths)) {
                OpenPointedSource(k_, *source);
            } else {
                ReportNothingToOpen(k_.window, k_.ui, k_.prompts);
            }
            return true;
        }
        return false;
    }

private:
    // A copy of the peers whose references must stay valid as long as the window that owns this
    // filter.
    const PointedSourcePeers k_;
};

} // namespace

std::optional<playcore::StartupSource> PointedSourceFor(const QStringList& paths) {
    std::vector<std::string> list;
    list.reserve(static_cast<size_t>(paths.size()));
    for (const QString& p : paths) {
        list.push_back(p.toStdString());
    }
    const playcore::PointedSource pointed =
        playcore::SourceForPaths(list, playcore::ListRemovableDrives());
    for (const std::string& problem : pointed.problems) {
        std::fprintf(stderr, "BrivonaS: %s\n", problem.c_str());
    }
    return pointed.source;
}

void OpenPointedSource(const PointedSourcePeers& peers, const playcore::StartupSource& source) {
    PlaybackCommands& playback = peers.playback;
    CFilerContainerDlg& filer = peers.filer;
    // Playback and the file manager are emptied first, so nothing of the previous source remains
    // while the new one loads.
    playback.BrowseReset();
    filer.Clear();
    peers.refreshButtons();
    const int kind = static_cast<int>(source.kind);
    // Connected before OpenSourceSoon so the signal cannot be missed, and single-shot so a later
    // open does not run it again. The lambda holds playback by reference.
    QObject::connect(
        &filer, &CFilerContainerDlg::sourceOpened, &peers.window,
        [&playback, kind] { playback.BrowseLoaded(kind); }, Qt::SingleShotConnection);
    filer.OpenSourceSoon(source.path, source.kind);
}

void ReportNothingToOpen(QWidget& parent, const UiResources& ui, StartupPrompts& prompts) {
    prompts.ShowMessage(&parent, ui, ui.Text(kNoMovieFilesText), QStringLiteral("ERROR"), MB_OK);
}

bool CanOpenPointedSource(const PointedSourcePeers& peers) {
    // Uses isVisibleTo the window rather than isVisible, so the answer does not depend on the
    // window itself being shown.
    return peers.browse.isEnabled() && peers.browse.isVisibleTo(&peers.window) &&
           !peers.toolRunning();
}

void AcceptDroppedSources(const PointedSourcePeers& peers) {
    peers.window.setAcceptDrops(true);
    peers.window.installEventFilter(new DropOpener(peers));
}

} // namespace kestrel
