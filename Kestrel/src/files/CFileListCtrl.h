// The recording list of the file manager: it shows the full list of the open
// folder (owned by whoever scanned it, read here, never copied) through the
// displayed list derived from it by the trigger filter, and one painted
// 20-pixel row per displayed recording, coloured by trigger and by whether it
// is the current row. Rows are painted straight from the displayed list (no
// widget or model item per row), so a card with thousands of recordings
// scrolls as fast as one with ten.
//
// Threads: user-interface thread only (workers hand what they read to it by
// queued calls).
#pragma once

#include "files/FileListRules.h"

#include <playcore/RecordingDescriptor.h>

#include <QAbstractScrollArea>
#include <functional>
#include <optional>
#include <vector>

namespace kestrel {

class CFileListCtrl : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kId = 1001;

    explicit CFileListCtrl(QWidget* parent);

    // Called when a row becomes selected (by a click, a key or SelectRow),
    // with the row index; not called when the selection stays where it is.
    std::function<void(int row)> onRowSelected;

    // Shows `full` (null: nothing), which must stay alive while shown, and
    // rebuilds the displayed list from it.
    void SetFullList(const playcore::RecordingList* full);
    // The full list shown gained the recordings from `from` on, at its end:
    // the displayed list grows by those the filter shows. The rows already
    // there, the selection, the current row and the scroll position stay.
    void FullListGrew(std::size_t from);
    // Filters the full list into the displayed list and repaints. The
    // selection and the current row are gone afterwards.
    void RebuildDisplayedList();
    // Sets show flag `group` (0..4), rebuilds and selects the first row.
    void SetTriggerFilter(int group, bool show);
    bool TriggerFilter(int group) const;
    const TriggerFilterFlags& triggerFilters() const { return flags_; }

    // Makes `row` the current and only selected row and scrolls it into
    // view; a row outside the list only scrolls.
    void SelectRow(int row);
    // Row 0 becomes current and selected when the list is not empty.
    void SelectFirstRow();
    // Only draws `row` as the current row (the recording being opened).
    void SetCurrentRow(int row);
    // Empties both lists and the rows.
    void Clear();

    // Column 0's width (client width - 51, set on every resize); the row
    // text is painted over the whole row whatever it is.
    int firstColumnWidth() const { return firstColumnWidth_; }

    // User-interface thread.
    int currentRow() const { return current_; }
    int selectedRow() const { return selected_; }
    const playcore::RecordingList& fullList() const { return *full_; }
    const playcore::RecordingList& displayed() const { return displayed_; }
    QString rowText(int row) const;
    // The row under a point of the viewport, -1 below the last row.
    int RowAt(QPoint viewportPoint) const;
    QRect RowRect(int row) const; // viewport coordinates

    playcore::RecordingList DisplayedCopy() const;
    std::optional<playcore::RecordingDescriptor> DisplayedAt(int row) const;
    // Changes the descriptor of a displayed row (playback stores what it
    // learnt while opening it); false outside the list.
    bool UpdateDisplayed(int row, const std::function<void(playcore::RecordingDescriptor&)>& edit);
    int RowCount() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void Select(int row, bool makeCurrent);
    void ScrollTo(int row);
    void UpdateScrollRange();
    // Row text and trigger code of one displayed recording.
    void AppendRowFacts(const playcore::RecordingDescriptor& d, std::vector<QString>& texts,
                        std::vector<int>& codes) const;

    static inline const playcore::RecordingList kNothing{};
    const playcore::RecordingList* full_ = &kNothing;
    playcore::RecordingList displayed_;
    // Per displayed row, computed once per rebuild so painting does no parsing.
    std::vector<QString> texts_;
    std::vector<int> codes_;
    TriggerFilterFlags flags_ = kShowAll;
    int current_ = -1;
    int selected_ = -1;
    int firstColumnWidth_ = 128;
};

} // namespace kestrel
