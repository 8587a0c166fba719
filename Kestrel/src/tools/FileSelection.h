// The rules of the file selection dialog, without a window: which rows are
// offered, which can be ticked, the unbroken run a join needs, the running
// totals with their limits, and what OK accepts. The dialog shows this state
// and forwards the user's clicks here.
#pragma once

#include <playcore/RecordingDescriptor.h>

#include <cstdint>
#include <vector>

namespace kestrel {

class FileSelection {
public:
    enum Mode { kDelete = 0, kJoin = 2 };
    // Join modes (which cameras are joined): none, main, rear, both.
    enum JoinMode { kJoinNone = 0, kJoinMain = 1, kJoinRear = 2, kJoinBoth = 3 };

    static constexpr std::size_t kMaxRows = 1500;
    static constexpr std::uint64_t kMiB = 1048576;
    static constexpr std::uint64_t kMaxJoinMiB = 1024; // per camera
    static constexpr int kMaxJoinFiles = 99;           // per camera

    explicit FileSelection(int mode) : mode_(mode) {}

    // Replaces the rows (all unticked, no run). In join mode only recordings
    // whose file (main, else rear) has an ".MP4" extension are offered.
    void SetRows(const playcore::RecordingList& source);
    const playcore::RecordingList& rows() const { return rows_; }
    bool Ticked(int row) const;
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int mode() const { return mode_; }

    void SetJoinMode(int joinMode);
    int joinMode() const { return joinMode_; }

    // Whether the row may be part of a join with the current join mode: it
    // has a file of every camera being joined. Every row in delete mode.
    bool Usable(int row) const;

    // A click toggled the row. Delete mode: the row alone changes. Join mode:
    // the run rule keeps the ticked rows one unbroken run of usable rows.
    // Returns false when the click was refused (the user is told).
    bool Click(int row);
    // "Select all shown" switched on: the run grows from the last clicked row
    // (row 0 when none) over usable rows both ways. False when a row that is
    // not usable stopped it.
    bool SelectAll();
    // No run: every row unticked.
    void Clear();
    int lastClicked() const { return lastClicked_; }

    struct Totals {
        std::uint64_t mainBytes = 0;
        std::uint64_t rearBytes = 0;
        int mainCount = 0;
        int rearCount = 0;
        bool mainOver = false; // more than 1024 whole MB
        bool rearOver = false;
        bool mainTooMany = false; // more than 99 files
        bool rearTooMany = false;
        bool okEnabled = false;
    };
    Totals ComputeTotals() const;

    // What OK does: 0 when accepted, else the id of the refusal text
    // (139 size over, 142 too many files).
    int OkRefusal() const;
    // The ticked rows' recordings in row order.
    playcore::RecordingList Chosen() const;

private:
    void ApplyRun();

    int mode_;
    int joinMode_ = kJoinBoth;
    playcore::RecordingList rows_;
    std::vector<bool> ticked_;
    int first_ = -1; // the run [first_, end_) in join mode; first_ = -1: none
    int end_ = 0;
    int lastClicked_ = -1;
};

} // namespace kestrel
