// The file manager: the child window of the main window that holds the
// current source - the folder tree, the recording list, the path box, the
// five trigger filter buttons with their labels and the count of listed
// recordings - owns the recording lists and runs the scans over the source,
// and watches the source so that a pulled card is noticed.
//
// What the main window (and the playback coordination) uses:
//
// Source (user-interface thread)
//   OpenSource(path, kind)   new source; fills the tree and, through the
//                            folder selection report, the list
//   OpenSourceSoon(path, kind)  the same without freezing the window on a
//                            slow or large card: each file is opened once,
//                            on a worker, into fileFacts(), and the scans
//                            take what it read (opening none). The list of
//                            the folder that opens fills in steps of at most
//                            kFillStep entries, each a queued call, so that
//                            clicks are answered meanwhile; a folder source
//                            fills as the worker reads, in name order (its
//                            item is selected once the first rows are in).
//                            A card's tree needs every folder read first.
//                            sourceOpened() follows when the list is whole.
//   Clear()                  empties tree, path box and lists; stops watching
//   ReloadSource()           after a delete (UM_LIST_CHANGED): a card or
//                            folder source opened again, row 0 selected
//   CollectRecordings()      the whole source for a file command
//   sourcePath(), sourceKind(), cameraVersion()
//
// Folders (user-interface thread)
//   OpenFolderItem(item)     loads a tree item's recordings into the list;
//                            the answer to UM_FOLDER_SELECTED
//   selectedFolder(), NextFolder(item), SelectNextFolder()
//
// The displayed list (row i of the list is element i; user-interface thread:
// the workers that read the source hand it over by queued calls)
//   DisplayedList(), DisplayedAt(row), RowCount()
//   currentRow(), selectedRow(), SelectRow(row), SelectFirstRow(),
//   SetTriggerFilter(group, show), ToggleTriggerFilter(group)
//   CurrentRecording(), SetCurrentRecording(row), SetReopen(flag): the
//                            recording the main window has open
//
// Context menus (contextMenu()): a recording row's and a folder's; the owner
// sets the track export they offer.
//
// Reports to the owner (the main window)
//   UM_FOLDER_SELECTED  sent (synchronously) when the tree's selection
//                       changes, lParam = the item; the owner calls
//                       OpenFolderItem and, with recordings, SelectFirstRow
//   UM_COMMAND          sent with wParam = 38700 + group when a filter
//                       button is clicked; the owner calls ToggleTriggerFilter
//   UM_SOURCE_GONE      posted by the watcher thread, once per disappearance
//   openRequested(row)  signal: a row became selected that is not the open
//                       recording (or the reopen flag was set); the row is
//                       now the current recording
//
// The log: every file or folder a scan leaves out because it cannot be read
// (or a folder link it does not follow) gets one warning line, "BrivonaS:
// <path>: <why>", once per opening of the source, so that a missing
// recording has an answer outside the window too.
// Without an owner the file manager answers the first two itself.
#pragma once

#include "files/FileListRules.h"

#include <playcore/RecordingFileFacts.h>
#include <playcore/RecordingSource.h>

#include <QRect>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class QLineEdit;

namespace kestrel {

// The tree and the list side by side (the main window's small layout) or
// the tree above the list (medium layout).
enum class FilerLayout : int { SideBySide = 0, Stacked = 1 };

class CFileListCtrl;
class CFolderTreeCtrl;
class FileContextMenu;
class CSkinButton;
class SourcePrefetch;
class SourceWatcher;
class UiResources;

class CFilerContainerDlg : public QWidget, private playcore::RecordingSourceEvents {
    Q_OBJECT
public:
    static constexpr int kFirstFilterCommand = 38700;
    static constexpr int kFilterCount = 5;
    static constexpr int kPathBoxId = 38500;
    static inline const QColor kBackground{0x31, 0x31, 0x31};
    static inline const QColor kFrame{0xAA, 0xAA, 0xAA};

    // `owner` receives the reports; `serials` numbers every descriptor the
    // scans make. The watcher reads `mountInfoPath` (tests) or the process's
    // own mount table.
    CFilerContainerDlg(QWidget* parent, const UiResources& ui, playcore::SerialCounter& serials,
                       QObject* owner, const std::string& mountInfoPath = {});
    ~CFilerContainerDlg() override;

    // How long OpenSourceSoon holds the window for the read-ahead before it
    // lets the scan finish later.
    static constexpr std::chrono::milliseconds kPrefetchWait{100};
    // Folder entries one step of a filling list takes at most: a few
    // milliseconds of the user-interface thread.
    static constexpr std::size_t kFillStep = 256;

    // Source.
    void OpenSource(const std::string& path, playcore::SourceKind kind);
    // True when the source was opened before returning.
    bool OpenSourceSoon(const std::string& path, playcore::SourceKind kind);
    // Opens a removable-drive or folder source again (its files changed):
    // the current recording becomes none and row 0 is selected. A file
    // source is left as it is (false).
    bool ReloadSource();
    // OpenSourceSoon's source is still being read or its list filled.
    bool opening() const { return opening_; }
    // Runs on the read-ahead's thread before it reads each file, with the
    // number it has read (tests hold the read-ahead with it).
    std::function<void(int filesRead)> prefetchGate;
    void Clear();
    const playcore::RecordingList& CollectRecordings();
    const std::string& sourcePath() const { return source_->Path(); }
    playcore::SourceKind sourceKind() const { return source_->Kind(); }
    const std::string& cameraVersion() const { return source_->CameraVersion(); }
    const playcore::RecordingSource& source() const { return *source_; }
    // What OpenSourceSoon's worker read of the source's files (sizes,
    // complete checks, the folder track's GPS samples), for every reader
    // that would otherwise open them on the user-interface thread.
    playcore::RecordingFileFacts& fileFacts() { return facts_; }

    // Folders.
    int OpenFolderItem(playcore::TreeItem item, bool redrawCount = true);
    playcore::TreeItem selectedFolder() const;
    // The folder after `item` in the tree's order (kNoItem at the end).
    playcore::TreeItem NextFolder(playcore::TreeItem item) const;
    // Selects the folder after the selected one (reporting it); false when
    // there is none.
    bool SelectNextFolder();

    // The displayed list.
    playcore::RecordingList DisplayedList() const;
    std::optional<playcore::RecordingDescriptor> DisplayedAt(int row) const;
    int RowCount() const;
    const playcore::RecordingList& fullList() const;
    int currentRow() const;
    int selectedRow() const;
    void SelectRow(int row);
    void SelectFirstRow() override;
    void SetTriggerFilter(int group, bool show);
    void ToggleTriggerFilter(int group);
    bool TriggerFilter(int group) const;

    // The recording the main window has open or is opening (-1 none) and
    // the flag that lets the next selection of that row open it again.
    int CurrentRecording() const;
    void SetCurrentRecording(int row);
    void SetReopen(bool reopen);
    bool reopen() const;

    void LayOut(FilerLayout layout);
    FilerLayout layout() const { return layout_; }
    // The count text's rectangle and the labels' of the current layout.
    QRect CountRect() const;
    QRect LabelRect(int group) const;
    QString CountText() const;

    CFolderTreeCtrl* tree() const { return tree_; }
    CFileListCtrl* list() const { return list_; }
    // The right-click menus of the tree and the list.
    FileContextMenu& contextMenu() const { return *contextMenu_; }
    QLineEdit* pathBox() const { return pathBox_; }
    CSkinButton* filterButton(int group) const;
    SourceWatcher& watcher() { return *watcher_; }

signals:
    void openRequested(int row);
    // OpenSourceSoon's scan has run (the tree and list show the source).
    void sourceOpened();

protected:
    // Without an owner the window answers its watcher's report itself.
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // RecordingSourceEvents
    void ShowPath(const std::string& path) override;
    void FullListShown(const playcore::RecordingList& fullList) override;
    void FullListGrew(const playcore::RecordingList& fullList, std::size_t from) override;
    void RedrawCount() override;
    void SetWatchedPath(const std::string& path) override;
    // On the scanning thread (a command's worker for CollectRecordings).
    void ScanProblem(const std::string& path, const std::string& why) override;

    // The read-ahead has ended: a card or file source opens now, a folder's
    // fill goes on to its end.
    void PrefetchDone();
    // One step of the filling list; the next is queued while entries are
    // ready, else the read-ahead's progress asks for it.
    void ContinueFill();
    void QueueFillStep();
    bool ReadyToRead(const std::string& path) const;
    // Ends OpenSourceSoon's opening with sourceOpened() once nothing is
    // left to read or fill.
    void FinishOpeningWhenDone();
    void ReportFolderSelected(playcore::TreeItem item);
    void ReportRowSelected(int row);
    void FilterClicked(int group);
    void RefreshFilterButtons();
    int FontHeight() const;

    const UiResources& ui_;
    QObject* owner_;
    CFolderTreeCtrl* tree_ = nullptr;
    CFileListCtrl* list_ = nullptr;
    FileContextMenu* contextMenu_ = nullptr;
    QLineEdit* pathBox_ = nullptr;
    std::array<CSkinButton*, kFilterCount> filters_{};
    playcore::RecordingFileFacts facts_;
    std::unique_ptr<playcore::RecordingSource> source_;
    std::unique_ptr<SourceWatcher> watcher_;
    std::unique_ptr<SourcePrefetch> prefetch_;
    int prefetchSerial_ = 0;
    // What OpenSourceSoon opens once the read-ahead is done.
    std::string pendingPath_;
    playcore::SourceKind pendingKind_ = playcore::SourceKind::None;
    bool opening_ = false;
    bool openingNow_ = false; // PrefetchDone is opening the source (camera version last)
    // The next folder opening fills in steps (a card's first folder).
    bool fillNextOpening_ = false;
    // A folder source's item is selected once its first rows are in; that
    // selection's opening is the fill already running.
    bool selectWhenFilled_ = false;
    playcore::TreeItem selectedForFill_ = playcore::kNoItem;
    // A fill step is queued (set by the worker's progress report too).
    std::atomic<bool> stepQueued_{false};
    FilerLayout layout_ = FilerLayout::SideBySide;
    int currentRecording_ = -1;
    bool reopen_ = false;
    // The problem lines logged since the source was opened.
    std::mutex toldLock_;
    std::set<std::string> told_;
};

} // namespace kestrel
