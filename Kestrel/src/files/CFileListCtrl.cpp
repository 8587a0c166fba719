/*
 * Paints and navigates a list of recordings from a borrowed full list and a displayed list
 * filtered from it by flags_, plus texts_ and codes_, which hold one row text and one trigger code
 * per displayed row. RebuildDisplayedList and FullListGrew are the only places that change
 * displayed_, texts_ and codes_, and they keep the three vectors the same length, because
 * paintEvent indexes them by row. The scroll bar's range is the displayed row count times
 * kRowHeight, less the viewport height. Selection goes through Select, which calls onRowSelected
 * only when the selected row changes.
 */
#include "files/CFileListCtrl.h"

#include <playcore/RecordingNames.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace kestrel {

CFileListCtrl::CFileListCtrl(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("recordingList"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kRowHeight);
    // With nothing displayed yet, the total height is 0, so the bar's range is 0 and the bar is
    // disabled.
    UpdateScrollRange();
}

void CFileListCtrl::SetFullList(const playcore::RecordingList* full) {
    // Null is replaced by the static empty kNothing, so full_ is never null and fullList() and
    // FullListGrew can dereference it without a check.
    full_ = full != nullptr ? full : &kNothing;
    RebuildDisplayedList();
}

void CFileListCtrl::AppendRowFacts(const playcore::RecordingDescriptor& d,
                                   std::vector<QString>& texts, std::vector<int>& codes) const {
    const std::string& name = playcore::DescriptorName(d);
    texts.push_back(RowText(name));
    codes.push_back(playcore::TriggerCode(name));
}

void CFileListCtrl::FullListGrew(std::size_t from) {
    const playcore::RecordingList& full = *full_;
    // A `from` at or past the end means nothing was added.
    if (from >= full.size()) {
        return;
    }
    // Only the new tail is filtered, so rows already shown keep their indices, and the selection
    // and scroll position stay valid.
    const playcore::RecordingList added(full.begin() + static_cast<std::ptrdiff_t>(from),
                                        full.end());
    playcore::RecordingList shown = FilterDisplayed(added, flags_);
    if (shown.empty()) {
        return;
    }
    std::vector<QString> texts;
    std::vector<int> codes;
    for (const playcore::RecordingDescriptor& d : shown) {
        AppendRowFacts(d, texts, codes);
    }
    // The three vectors are extended in the same order so that texts_[i] and codes_[i] still
    // describe displayed_[i].
    displayed_.insert(displayed_.end(), std::make_move_iterator(shown.begin()),
                      std::make_move_iterator(shown.end()));
    texts_.insert(texts_.end(), std::make_move_iterator(texts.begin()),
                  std::make_move_iterator(texts.end()));
    codes_.insert(codes_.end(), codes.begin(), codes.end());
    UpdateScrollRange();
    viewport()->update();
}

void CFileListCtrl::RebuildDisplayedList() {
    playcore::RecordingList shown = FilterDisplayed(*full_, flags_);
    std::vector<QString> texts;
    std::vector<int> codes;
    texts.reserve(shown.size());
    codes.reserve(shown.size());
    for (const playcore::RecordingDescriptor& d : shown) {
        AppendRowFacts(d, texts, codes);
    }
    displayed_ = std::move(shown);
    texts_ = std::move(texts);
    codes_ = std::move(codes);
    // Old indices mean nothing in the new list; they are reset without calling onRowSelected.
    current_ = -1;
    selected_ = -1;
    UpdateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void CFileListCtrl::SetTriggerFilter(int group, bool show) {
    // A group outside flags_ changes nothing, and no rebuild happens.
    if (group < 0 || group >= static_cast<int>(flags_.size())) {
        return;
    }
    flags_[static_cast<std::size_t>(group)] = show;
    RebuildDisplayedList();
    SelectFirstRow();
}

bool CFileListCtrl::TriggerFilter(int group) const {
    return group >= 0 && group < static_cast<int>(flags_.size()) &&
           flags_[static_cast<std::size_t>(group)];
}

void CFileListCtrl::SelectRow(int row) {
    // An out-of-range row selects nothing; ScrollTo clamps it, so row 50 in a 10-row list scrolls
    // to row 9.
    if (row < 0 || row >= static_cast<int>(displayed_.size())) {
        ScrollTo(row);
        return;
    }
    Select(row, true);
    ScrollTo(row);
}

void CFileListCtrl::SelectFirstRow() {
    if (!displayed_.empty()) {
        Select(0, true);
    }
}

void CFileListCtrl::SetCurrentRow(int row) {
    current_ = row;
    viewport()->update();
}

void CFileListCtrl::Clear() {
    SetFullList(nullptr);
}

void CFileListCtrl::Select(int row, bool makeCurrent) {
    // Comparing before the assignment keeps a repeated click on the same row from calling
    // onRowSelected again, though makeCurrent still moves current_.
    const bool changed = row != selected_;
    selected_ = row;
    if (makeCurrent) {
        current_ = row;
    }
    viewport()->update();
    if (changed && onRowSelected) {
        onRowSelected(row);
    }
}

void CFileListCtrl::ScrollTo(int row) {
    const int count = static_cast<int>(displayed_.size());
    if (count == 0) {
        return;
    }
    // Example: with a 100-pixel viewport at value 0, row 7 has top 140 and bottom 160 > 100, so
    // the value becomes 60 and row 7 is the last fully visible row.
    row = std::clamp(row, 0, count - 1);
    QScrollBar* bar = verticalScrollBar();
    const int top = row * kRowHeight;
    const int bottom = top + kRowHeight;
    const int visible = viewport()->height();
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (bottom > bar->value() + visible) {
        bar->setValue(bottom - visible);
    }
}

void CFileListCtrl::UpdateScrollRange() {
    const int total = static_cast<int>(displayed_.size()) * kRowHeight;
    QScrollBar* bar = verticalScrollBar();
    const int visible = viewport()->height();
    // The page step is the visible height rounded down to whole rows, and at least one row; 95
    // pixels gives 80.
    bar->setPageStep(std::max(kRowHeight, visible - visible % kRowHeight));
    // Example: 30 rows make 600 pixels; with a 100-pixel viewport the bar runs 0..500.
    bar->setRange(0, std::max(0, total - visible));
    // Shown always, but only usable when there is something to scroll.
    bar->setEnabled(total > visible);
}

QString CFileListCtrl::rowText(int row) const {
    return row >= 0 && row < static_cast<int>(texts_.size()) ? texts_[static_cast<std::size_t>(row)]
                                                             : QString();
}

int CFileListCtrl::RowAt(QPoint p) const {
    if (p.y() < 0) {
        return -1;
    }
    // Viewport y plus the scroll offset, in whole rows: y 45 at value 60 gives 105 / 20 = row 5.
    const int row = (p.y() + verticalScrollBar()->value()) / kRowHeight;
    return row < static_cast<int>(displayed_.size()) ? row : -1;
}

QRect CFileListCtrl::RowRect(int row) const {
    // The whole row: both columns, one pixel short of the client's right edge
    // so that the frame enlarged to the right still shows.
    return QRect(0, row * kRowHeight - verticalScrollBar()->value(),
                 std::max(0, viewport()->width() - 1), kRowHeight - 1);
}

playcore::RecordingList CFileListCtrl::DisplayedCopy() const {
    return displayed_;
}

std::optional<playcore::RecordingDescriptor> CFileListCtrl::DisplayedAt(int row) const {
    if (row < 0 || row >= static_cast<int>(displayed_.size())) {
        return std::nullopt;
    }
    return displayed_[static_cast<std::size_t>(row)];
}

bool CFileListCtrl::UpdateDisplayed(
    int row, const std::function<void(playcore::RecordingDescriptor&)>& edit) {
    if (row < 0 || row >= static_cast<int>(displayed_.size())) {
        return false;
    }
    edit(displayed_[static_cast<std::size_t>(row)]);
    return true;
}

int CFileListCtrl::RowCount() const {
    return static_cast<int>(displayed_.size());
}

void CFileListCtrl::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QRect client = viewport()->rect();
    if (client.isEmpty()) {
        return;
    }
    p.fillRect(event->rect(), kListBackground);
    const int count = static_cast<int>(displayed_.size());
    if (count == 0) {
        return;
    }
    p.setFont(font());
    const int offset = verticalScrollBar()->value();
    // Only rows that meet the exposed rectangle are painted, so the cost follows the viewport's
    // size and not the list's length.
    const int first = std::max(0, (event->rect().top() + offset) / kRowHeight);
    const int last = std::min(count - 1, (event->rect().bottom() + offset) / kRowHeight);
    for (int row = first; row <= last; ++row) {
        const QRect r = RowRect(row);
        const RowColours colours =
            RowColoursFor(codes_[static_cast<std::size_t>(row)], row == current_);
        p.fillRect(r, colours.fill);
        // The frame takes the rectangle enlarged by one pixel to the right and
        // bottom, so neighbouring rows share their frame line.
        p.setPen(kRowFrame);
        p.drawRect(r);
        // The text starts 4 pixels in and is elided on the right to fit the rest of the row.
        const QRect textRect = r.adjusted(4, 0, 0, 0);
        const QString text = p.fontMetrics().elidedText(texts_[static_cast<std::size_t>(row)],
                                                        Qt::ElideRight, textRect.width());
        p.setPen(colours.text);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
}

void CFileListCtrl::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The 51 is fixed; the width is only stored here and is not used when painting.
    firstColumnWidth_ = viewport()->width() - 51;
    UpdateScrollRange();
}

void CFileListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int row = RowAt(event->position().toPoint());
    if (row >= 0) {
        // A click selects but does not make the row current; current_ changes only through
        // SelectRow, SelectFirstRow or SetCurrentRow.
        Select(row, false);
    }
}

void CFileListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // The release is accepted so that it is not passed on to the parent.
    event->accept();
}

void CFileListCtrl::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(displayed_.size());
    if (count == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Keys move from the selection, or else from the current row; with both at -1, Up gives -2 and
    // Down gives 0, and both are clamped to row 0.
    const int from = selected_ >= 0 ? selected_ : current_;
    // A page is the number of whole rows the viewport shows, and at least 1.
    const int page = std::max(1, viewport()->height() / kRowHeight);
    int to = from;
    switch (event->key()) {
    case Qt::Key_Up:
        to = from - 1;
        break;
    case Qt::Key_Down:
        to = from + 1;
        break;
    case Qt::Key_PageUp:
        to = from - page;
        break;
    case Qt::Key_PageDown:
        to = from + page;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = count - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    to = std::clamp(to, 0, count - 1);
    // Select runs only on a change, but ScrollTo always runs, so Home on an already selected row 0
    // still brings it into view.
    if (to != selected_) {
        Select(to, false);
    }
    ScrollTo(to);
}

} // namespace kestrel
