#include "files/CFilerContainerDlg.h"

#include "files/CFileListCtrl.h"
#include "files/CFolderTreeCtrl.h"
#include "files/FileContextMenu.h"
#include "files/SourcePrefetch.h"
#include "files/SourceWatcher.h"
#include "shell/AppMessage.h"
#include "skin/CSkinButton.h"
#include "skin/SkinArt.h"
#include "skin/UiResources.h"

#include <playcore/TextEscape.h>
#include <player/CrossThread.h>

#include <QLineEdit>
#include <QPainter>
#include <QtGlobal>

namespace kestrel {

namespace {

// Labels of the filter groups 0..4, as text ids.
constexpr std::array<int, 5> kFilterLabels{26, 29, 27, 28, 141};

// Left edges of the five buttons (and, 16 further right, labels) relative to
// the first one, and their row (0 or 1), per layout.
struct FilterPlace {
    int dx;
    int row;
};
constexpr std::array<FilterPlace, 5> kLayout0{{{0, 0}, {45, 0}, {90, 0}, {172, 0}, {217, 0}}};
constexpr std::array<FilterPlace, 5> kLayout1{{{0, 0}, {82, 0}, {152, 0}, {0, 1}, {82, 1}}};

QString FromBytes(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

CFilerContainerDlg::CFilerContainerDlg(QWidget* parent, const UiResources& ui,
                                       playcore::SerialCounter& serials, QObject* owner,
                                       const std::string& mountInfoPath)
    : QWidget(parent), ui_(ui), owner_(owner) {
    setObjectName(QStringLiteral("fileManagerWindow"));
    const QFont& small = ui_.Font(9);
    setFont(small);

    tree_ = new CFolderTreeCtrl(this);
    tree_->setFont(small);
    tree_->onSelectionChanged = [this](playcore::TreeItem item) { ReportFolderSelected(item); };

    list_ = new CFileListCtrl(this);
    list_->setFont(small);
    list_->onRowSelected = [this](int row) { ReportRowSelected(row); };
    contextMenu_ = new FileContextMenu(this, ui_, *tree_, *list_);

    pathBox_ = new QLineEdit(this);
    pathBox_->setObjectName(QStringLiteral("pathBox"));
    pathBox_->setReadOnly(true);
    pathBox_->setFont(small);

    for (int i = 0; i < kFilterCount; ++i) {
        auto* b = new CSkinButton(this, kFirstFilterCommand + i, QSize(12, 12), BmpCheck);
        b->setFont(small);
        b->SetTexts(ui_.Text(kFilterLabels[static_cast<std::size_t>(i)]));
        connect(b, &QAbstractButton::clicked, this, [this, i] { FilterClicked(i); });
        filters_[static_cast<std::size_t>(i)] = b;
    }
    RefreshFilterButtons();

    source_ = std::make_unique<playcore::RecordingSource>(
        *tree_, serials, static_cast<playcore::RecordingSourceEvents*>(this));
    source_->SetFileFacts(&facts_);
    // The watcher lives as long as the window; its report is a posted
    // message, the one way a thread talks to the windows.
    QObject* target = owner_ != nullptr ? owner_ : this;
    watcher_ = std::make_unique<SourceWatcher>(
        [target] { PostAppMessage(target, UM_SOURCE_GONE, 0, 0); }, mountInfoPath);
    LayOut(FilerLayout::SideBySide);
}

CFilerContainerDlg::~CFilerContainerDlg() {
    // Stop and join the threads before anything else goes.
    prefetch_.reset();
    watcher_.reset();
}

bool CFilerContainerDlg::OpenSourceSoon(const std::string& path, playcore::SourceKind kind) {
    Clear();
    ShowPath(path);
    {
        std::lock_guard told(toldLock_);
        told_.clear();
    }
    const int serial = ++prefetchSerial_;
    pendingPath_ = path;
    pendingKind_ = kind;
    opening_ = true;
    // What the worker reads of the new source's files; the scans and the
    // folder track take it from there.
    facts_.Clear();
    prefetch_ = std::make_unique<SourcePrefetch>(
        path, kind, facts_,
        [this, serial] {
            // From the worker: the scan itself runs on the user-interface thread.
            player::PostCall(this, [this, serial] {
                if (serial == prefetchSerial_ && prefetch_ != nullptr) {
                    PrefetchDone();
                }
            });
        },
        prefetchGate,
        [this] {
            // From the worker: a step of a filling list may find more ready.
            // A step queued for an earlier source fills whatever fills now.
            if (!stepQueued_.exchange(true)) {
                player::PostCall(this, [this] {
                    stepQueued_ = false;
                    ContinueFill();
                });
            }
        });
    if (kind == playcore::SourceKind::Folder) {
        // The folder's names are known now: its list fills as the worker
        // reads, in the same order.
        source_->OpenSourceFilling(path, kind);
        selectWhenFilled_ = true;
        update();
        ContinueFill();
    } else if (prefetch_->WaitFor(kPrefetchWait)) {
        PrefetchDone(); // the queued call that follows finds nothing left to do
    }
    return !opening_;
}

void CFilerContainerDlg::PrefetchDone() {
    prefetch_.reset();
    if (pendingKind_ == playcore::SourceKind::Folder) {
        ContinueFill();
        return;
    }
    // A card's tree needs every folder read; its first folder then fills
    // in steps.
    fillNextOpening_ = true;
    openingNow_ = true;
    OpenSource(pendingPath_, pendingKind_);
    openingNow_ = false;
    fillNextOpening_ = false;
    FinishOpeningWhenDone();
}

bool CFilerContainerDlg::ReadyToRead(const std::string& path) const {
    return prefetch_ == nullptr || prefetch_->finished() || facts_.Find(path).has_value();
}

void CFilerContainerDlg::ContinueFill() {
    if (source_->FillingItem() != playcore::kNoItem) {
        playcore::FolderFill::Progress progress;
        progress = source_->ContinueFill(
            kFillStep, [this](const std::string& path) { return ReadyToRead(path); });
        if (selectWhenFilled_ &&
            (RowCount() > 0 || progress == playcore::FolderFill::Progress::Done)) {
            // The folder is opened as selecting it always opens it; that
            // opening is the fill already running (OpenFolderItem).
            selectWhenFilled_ = false;
            selectedForFill_ = playcore::FirstTopLevelItem(*tree_);
            tree_->Select(selectedForFill_);
            selectedForFill_ = playcore::kNoItem;
        }
        if (progress == playcore::FolderFill::Progress::More) {
            QueueFillStep();
        }
    }
    FinishOpeningWhenDone();
}

void CFilerContainerDlg::QueueFillStep() {
    if (!stepQueued_.exchange(true)) {
        player::PostCall(this, [this] {
            stepQueued_ = false;
            ContinueFill();
        });
    }
}

void CFilerContainerDlg::FinishOpeningWhenDone() {
    if (!opening_ || openingNow_ || prefetch_ != nullptr ||
        source_->FillingItem() != playcore::kNoItem || selectWhenFilled_) {
        return;
    }
    opening_ = false;
    update();
    emit sourceOpened();
}

void CFilerContainerDlg::OpenSource(const std::string& path, playcore::SourceKind kind) {
    {
        // Opened again (a reload, another source): what it lacks is told again.
        std::lock_guard told(toldLock_);
        told_.clear();
    }
    source_->OpenSource(path, kind);
    update();
}

bool CFilerContainerDlg::ReloadSource() {
    const playcore::SourceKind kind = source_->Kind();
    if (kind != playcore::SourceKind::Removable && kind != playcore::SourceKind::Folder) {
        return false;
    }
    const std::string path = source_->Path();
    Clear();
    OpenSource(path, kind);
    currentRecording_ = -1;
    list_->SelectRow(0);
    RedrawCount();
    return true;
}

void CFilerContainerDlg::Clear() {
    ++prefetchSerial_;
    prefetch_.reset(); // a source being read ahead is given up
    opening_ = false;
    selectWhenFilled_ = false;
    fillNextOpening_ = false;
    source_->Clear();
    watcher_->SetWatchedPath({});
    update();
}

const playcore::RecordingList& CFilerContainerDlg::CollectRecordings() {
    return source_->CollectRecordings();
}

int CFilerContainerDlg::OpenFolderItem(playcore::TreeItem item, bool redrawCount) {
    if (item != playcore::kNoItem && item == selectedForFill_) {
        // The folder source's own item, selected by its fill: already open.
        return static_cast<int>(source_->FullList().size());
    }
    if (fillNextOpening_) {
        fillNextOpening_ = false;
        source_->BeginFill(item, redrawCount);
        // The first step at once, so that the caller finds rows to select;
        // the rest queued.
        ContinueFill();
        return static_cast<int>(source_->FullList().size());
    }
    // Any other folder opened meanwhile ends the fill (and its opening).
    selectWhenFilled_ = false;
    const int count = source_->OpenFolderItem(item, redrawCount);
    FinishOpeningWhenDone();
    return count;
}

playcore::TreeItem CFilerContainerDlg::selectedFolder() const {
    return tree_->Selected();
}

playcore::TreeItem CFilerContainerDlg::NextFolder(playcore::TreeItem item) const {
    return tree_->NextItem(item);
}

bool CFilerContainerDlg::SelectNextFolder() {
    const playcore::TreeItem next = tree_->NextItem(tree_->Selected());
    if (next == playcore::kNoItem) {
        return false;
    }
    tree_->Select(next);
    return true;
}

playcore::RecordingList CFilerContainerDlg::DisplayedList() const {
    return list_->DisplayedCopy();
}

std::optional<playcore::RecordingDescriptor> CFilerContainerDlg::DisplayedAt(int row) const {
    return list_->DisplayedAt(row);
}

int CFilerContainerDlg::RowCount() const {
    return list_->RowCount();
}

const playcore::RecordingList& CFilerContainerDlg::fullList() const {
    return list_->fullList();
}

int CFilerContainerDlg::currentRow() const {
    return list_->currentRow();
}

int CFilerContainerDlg::selectedRow() const {
    return list_->selectedRow();
}

void CFilerContainerDlg::SelectRow(int row) {
    list_->SelectRow(row);
}

void CFilerContainerDlg::SelectFirstRow() {
    list_->SelectFirstRow();
}

void CFilerContainerDlg::SetTriggerFilter(int group, bool show) {
    list_->SetTriggerFilter(group, show);
    RefreshFilterButtons();
    update();
}

void CFilerContainerDlg::ToggleTriggerFilter(int group) {
    SetTriggerFilter(group, !TriggerFilter(group));
}

bool CFilerContainerDlg::TriggerFilter(int group) const {
    return list_->TriggerFilter(group);
}

int CFilerContainerDlg::CurrentRecording() const {
    return currentRecording_;
}

void CFilerContainerDlg::SetCurrentRecording(int row) {
    currentRecording_ = row;
}

void CFilerContainerDlg::SetReopen(bool reopen) {
    reopen_ = reopen;
}

bool CFilerContainerDlg::reopen() const {
    return reopen_;
}

CSkinButton* CFilerContainerDlg::filterButton(int group) const {
    return group >= 0 && group < kFilterCount ? filters_[static_cast<std::size_t>(group)] : nullptr;
}

// --- Reports -------------------------------------------------------------

void CFilerContainerDlg::ReportFolderSelected(playcore::TreeItem item) {
    if (owner_ != nullptr) {
        SendAppMessage(owner_, UM_FOLDER_SELECTED, 0, static_cast<std::int64_t>(item));
        return;
    }
    if (OpenFolderItem(item) > 0) {
        SelectFirstRow();
    }
}

void CFilerContainerDlg::ReportRowSelected(int row) {
    if (row == currentRecording_) {
        if (!reopen_) {
            return; // the open recording is not opened again
        }
        reopen_ = false;
    }
    currentRecording_ = row;
    list_->SetCurrentRow(row);
    emit openRequested(row);
}

void CFilerContainerDlg::FilterClicked(int group) {
    if (owner_ != nullptr) {
        SendAppMessage(owner_, UM_COMMAND, kFirstFilterCommand + group, 0);
    } else {
        ToggleTriggerFilter(group);
    }
}

void CFilerContainerDlg::RefreshFilterButtons() {
    for (int i = 0; i < kFilterCount; ++i) {
        filters_[static_cast<std::size_t>(i)]->SetHeld(list_->TriggerFilter(i));
    }
}

// --- RecordingSourceEvents --------------------------------------------------

void CFilerContainerDlg::ShowPath(const std::string& path) {
    pathBox_->setText(FromBytes(path));
    pathBox_->setCursorPosition(0);
}

void CFilerContainerDlg::FullListShown(const playcore::RecordingList& fullList) {
    list_->SetFullList(&fullList);
    // The rows the current recording indexed are gone with the old list.
    currentRecording_ = -1;
    reopen_ = false;
}

void CFilerContainerDlg::FullListGrew(const playcore::RecordingList&, std::size_t from) {
    list_->FullListGrew(from);
}

void CFilerContainerDlg::RedrawCount() {
    update(CountRect());
}

void CFilerContainerDlg::SetWatchedPath(const std::string& path) {
    watcher_->SetWatchedPath(path, source_ != nullptr ? source_->Path() : std::string());
}

void CFilerContainerDlg::ScanProblem(const std::string& path, const std::string& why) {
    // Escaped: a name may hold a newline or bytes that are not text, and the
    // log keeps one line per problem.
    const std::string line = playcore::EscapeForText(path) + ": " + playcore::EscapeForText(why);
    {
        // A source's folders are scanned more than once (the tree, each
        // folder opened, each file command): the log tells each problem once.
        std::lock_guard told(toldLock_);
        if (!told_.insert(line).second) {
            return;
        }
    }
    qWarning("BrivonaS: %s", line.c_str());
}

// --- Geometry and painting -----------------------------------------------------

int CFilerContainerDlg::FontHeight() const {
    const QFont& f = ui_.Font(9);
    return f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
}

void CFilerContainerDlg::LayOut(FilerLayout layout) {
    layout_ = layout;
    const int w = width();
    const int h = height();
    const int f = FontHeight();
    if (layout_ == FilerLayout::SideBySide) {
        tree_->setGeometry(5, 50, 195, std::max(0, h - 55));
        list_->setGeometry(205, 50, 164, std::max(0, h - 55));
        pathBox_->setGeometry(5, 6, 304, f + 7);
    } else {
        tree_->setGeometry(5, 55, std::max(0, w - 10), 283);
        list_->setGeometry(5, 389, std::max(0, w - 10), std::max(0, h - 394));
        pathBox_->setGeometry(5, 43 - f, std::max(0, w - 10), f + 7);
    }
    const auto& places = layout_ == FilerLayout::SideBySide ? kLayout0 : kLayout1;
    const QPoint origin = layout_ == FilerLayout::SideBySide ? QPoint(6, 33) : QPoint(5, 349);
    for (int i = 0; i < kFilterCount; ++i) {
        const FilterPlace& at = places[static_cast<std::size_t>(i)];
        filters_[static_cast<std::size_t>(i)]->setGeometry(origin.x() + at.dx,
                                                           origin.y() + 12 * at.row, 12, 12);
        filters_[static_cast<std::size_t>(i)]->show();
    }
    tree_->show();
    list_->show();
    pathBox_->show();
    update();
}

QRect CFilerContainerDlg::CountRect() const {
    const int w = width();
    const int f = FontHeight();
    if (layout_ == FilerLayout::SideBySide) {
        return QRect(QPoint(w - 65, 5), QPoint(w - 5 - 1, 12 + f - 1));
    }
    return QRect(QPoint(w - 70, 4), QPoint(w - 10 - 1, 11 + f - 1));
}

QRect CFilerContainerDlg::LabelRect(int group) const {
    const auto& places = layout_ == FilerLayout::SideBySide ? kLayout0 : kLayout1;
    const QPoint origin = layout_ == FilerLayout::SideBySide ? QPoint(22, 30) : QPoint(18, 346);
    const FilterPlace& at = places[static_cast<std::size_t>(group)];
    return QRect(origin.x() + at.dx, origin.y() + 12 * at.row, 80, 16);
}

QString CFilerContainerDlg::CountText() const {
    QString pattern = ui_.Text(37);
    return pattern.replace(QStringLiteral("%d"), QString::number(list_->RowCount()));
}

bool CFilerContainerDlg::event(QEvent* e) {
    if (const AppMessage* m = AsAppMessage(e); m != nullptr && m->id() == UM_SOURCE_GONE) {
        Clear();
        return true;
    }
    return QWidget::event(e);
}

void CFilerContainerDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    p.setPen(kFrame);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(ui_.Font(9));
    p.setPen(Qt::white);
    p.drawText(CountRect(), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, CountText());
    for (int i = 0; i < kFilterCount; ++i) {
        p.drawText(LabelRect(i), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ui_.Text(kFilterLabels[static_cast<std::size_t>(i)]));
    }
}

void CFilerContainerDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut(layout_);
}

} // namespace kestrel
