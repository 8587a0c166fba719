#include "files/PointedSource.h"

#include "files/CFilerContainerDlg.h"
#include "playback/PlaybackCommands.h"
#include "playback/PlaybackCoordinator.h"
#include "shell/CKestrelDlg.h"
#include "shell/MainLayout.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/CSkinButton.h"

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
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

class DropOpener : public QObject {
public:
    explicit DropOpener(CKestrelDlg& dlg) : QObject(&dlg), dlg_(dlg) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &dlg_) {
            return false;
        }
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!LocalPaths(drag->mimeData()).isEmpty() && CanOpenPointedSource(dlg_)) {
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = LocalPaths(drop->mimeData());
            if (paths.isEmpty() || !CanOpenPointedSource(dlg_)) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            if (const auto source = PointedSourceFor(paths)) {
                OpenPointedSource(dlg_, *source);
            } else {
                ReportNothingToOpen(dlg_);
            }
            return true;
        }
        return false;
    }

private:
    CKestrelDlg& dlg_;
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

void OpenPointedSource(CKestrelDlg& dlg, const playcore::StartupSource& source) {
    PlaybackCommands& playback = dlg.playback().commands();
    CFilerContainerDlg& filer = *dlg.children().filer;
    playback.BrowseReset();
    filer.Clear();
    dlg.RefreshButtonStates();
    const int kind = static_cast<int>(source.kind);
    QObject::connect(
        &filer, &CFilerContainerDlg::sourceOpened, &dlg,
        [&dlg, kind] { dlg.playback().commands().BrowseLoaded(kind); }, Qt::SingleShotConnection);
    filer.OpenSourceSoon(source.path, source.kind);
}

void ReportNothingToOpen(CKestrelDlg& dlg) {
    dlg.prompts().ShowMessage(&dlg, dlg.ui(), dlg.ui().Text(kNoMovieFilesText),
                              QStringLiteral("ERROR"), MB_OK);
}

bool CanOpenPointedSource(CKestrelDlg& dlg) {
    const CSkinButton* browse = dlg.children().bottomButtons[static_cast<size_t>(BtnBrowse)];
    return browse != nullptr && browse->isEnabled() && browse->isVisibleTo(&dlg) &&
           !dlg.toolRunning();
}

void AcceptDroppedSources(CKestrelDlg& dlg) {
    dlg.setAcceptDrops(true);
    dlg.installEventFilter(new DropOpener(dlg));
}

} // namespace kestrel
