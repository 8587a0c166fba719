/*
 * Holds the selection dialog's state: the offered rows (at most kMaxRows), a parallel ticked_
 * vector and, in join mode, a half-open run [first_, end_) plus the last clicked row. SetRows
 * resets all of it. In delete mode Click toggles a row on its own; in join mode Click and
 * SelectAll move the run's bounds and ApplyRun rewrites ticked_ from them, so afterwards exactly
 * the run's rows are ticked. ComputeTotals, OkRefusal and Chosen read the ticked rows.
 */
#include "tools/FileSelection.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kestrel {

namespace {

// The extension is the text from the last dot, and it is ignored when that dot comes before the
// last '/'. For example, "a.b/clip" has its dot at 1 and its slash at 3, so it gives false.
bool HasMp4Extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return false;
    }
    std::string ext = path.substr(dot);
    // Uppercased first, so ".mp4" matches too.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext.find(".MP4") != std::string::npos;
}

} // namespace

void FileSelection::SetRows(const playcore::RecordingList& source) {
    rows_.clear();
    for (const playcore::RecordingDescriptor& d : source) {
        // The cap counts kept rows, so in join mode the recordings filtered out do not use up any
        // of the 1500.
        if (rows_.size() >= kMaxRows) {
            break;
        }
        if (mode_ == kJoin && !HasMp4Extension(d.mainPath.empty() ? d.rearPath : d.mainPath)) {
            continue;
        }
        rows_.push_back(d);
    }
    ticked_.assign(rows_.size(), false);
    first_ = -1;
    end_ = 0;
    lastClicked_ = -1;
}

bool FileSelection::Ticked(int row) const {
    return row >= 0 && row < rowCount() && ticked_[static_cast<std::size_t>(row)];
}

void FileSelection::SetJoinMode(int joinMode) {
    joinMode_ = joinMode;
}

bool FileSelection::Usable(int row) const {
    if (row < 0 || row >= rowCount()) {
        return false;
    }
    if (mode_ != kJoin) {
        return true;
    }
    if (joinMode_ == kJoinNone) {
        return false;
    }
    const playcore::RecordingDescriptor& d = rows_[static_cast<std::size_t>(row)];
    const bool mainJoined = joinMode_ == kJoinMain || joinMode_ == kJoinBoth;
    const bool rearJoined = joinMode_ == kJoinRear || joinMode_ == kJoinBoth;
    // Each camera being joined needs a positive size. With kJoinRear, a row whose rearSize is 0 is
    // refused whatever its main size is.
    return (!mainJoined || d.mainSize > 0) && (!rearJoined || d.rearSize > 0);
}

void FileSelection::ApplyRun() {
    for (int i = 0; i < rowCount(); ++i) {
        // With first_ = -1 every row is unticked. A run of first_ = 2, end_ = 5 ticks rows 2, 3
        // and 4.
        ticked_[static_cast<std::size_t>(i)] = first_ >= 0 && i >= first_ && i < end_;
    }
}

bool FileSelection::Click(int r) {
    if (r < 0 || r >= rowCount()) {
        return true;
    }
    const auto at = static_cast<std::size_t>(r);
    // In join mode, ApplyRun below overwrites this toggle; the toggled value is read only by the r
    // == first_ branch.
    ticked_[at] = !ticked_[at];
    if (mode_ != kJoin) {
        lastClicked_ = r;
        return true;
    }
    bool accepted = true;
    lastClicked_ = r;
    // With no run, a usable row starts a one-row run. An unusable row is refused and leaves
    // nothing ticked.
    if (first_ < 0) {
        if (!Usable(r)) {
            accepted = false;
        } else {
            first_ = r;
            end_ = r + 1;
        }
    } else if (r < first_) {
        // A click above the run extends it upward one row at a time. At the first unusable row the
        // extension stops, and the rows added so far stay.
        for (int row = first_ - 1; row >= r; --row) {
            if (!Usable(row)) {
                lastClicked_ = first_;
                accepted = false;
                break;
            }
            first_ = row;
        }
    } else if (r == first_) {
        // Clicking the run's top row drops just that row when the run is longer. A one-row run,
        // now unticked, ends with no run.
        if (Ticked(r + 1) && r + 1 < end_) {
            first_ = r + 1;
        } else if (ticked_[at]) {
            end_ = r + 1;
        } else {
            first_ = -1;
            end_ = 0;
        }
    } else if (r < end_) {
        // A click inside the run cuts it just above the clicked row. For example, the run [2, 6)
        // clicked at row 4 becomes [2, 4).
        end_ = r;
    } else {
        // A click below the run extends it through r. It stops before an unusable row, and
        // lastClicked_ becomes the run's last row.
        for (int row = end_; row <= r; ++row) {
            if (!Usable(row)) {
                lastClicked_ = end_ - 1;
                accepted = false;
                break;
            }
            end_ = row + 1;
        }
    }
    ApplyRun();
    return accepted;
}

bool FileSelection::SelectAll() {
    if (rows_.empty()) {
        return true;
    }
    if (mode_ != kJoin) {
        ticked_.assign(rows_.size(), true);
        return true;
    }
    // The growth starts from the last clicked row while it is still in range, otherwise from row
    // 0.
    const int start = lastClicked_ >= 0 && lastClicked_ < rowCount() ? lastClicked_ : 0;
    if (!Usable(start)) {
        Clear();
        return false;
    }
    bool accepted = true;
    first_ = start;
    end_ = start + 1;
    // The run grows up and then down until an edge or an unusable row. A stop refuses the request
    // but keeps the partial run.
    while (first_ > 0) {
        if (!Usable(first_ - 1)) {
            accepted = false;
            break;
        }
        --first_;
    }
    while (end_ < rowCount()) {
        if (!Usable(end_)) {
            accepted = false;
            break;
        }
        ++end_;
    }
    ApplyRun();
    return accepted;
}

void FileSelection::Clear() {
    first_ = -1;
    end_ = 0;
    ticked_.assign(rows_.size(), false);
}

FileSelection::Totals FileSelection::ComputeTotals() const {
    Totals t;
    for (int i = 0; i < rowCount(); ++i) {
        if (!ticked_[static_cast<std::size_t>(i)]) {
            continue;
        }
        const playcore::RecordingDescriptor& d = rows_[static_cast<std::size_t>(i)];
        // A camera's bytes and count include only rows whose file for that camera has a positive
        // size.
        if (d.mainSize > 0) {
            t.mainBytes += d.mainSize;
            ++t.mainCount;
        }
        if (d.rearSize > 0) {
            t.rearBytes += d.rearSize;
            ++t.rearCount;
        }
    }
    if (mode_ != kJoin) {
        t.okEnabled = t.mainCount > 0 || t.rearCount > 0;
        return t;
    }
    // In join mode, the camera that is not joined is zeroed; kJoinBoth keeps both.
    if (joinMode_ == kJoinMain) {
        t.rearBytes = 0;
        t.rearCount = 0;
    } else if (joinMode_ == kJoinRear) {
        t.mainBytes = 0;
        t.mainCount = 0;
    }
    // Integer division compares whole MiB: 1024 MiB plus one byte gives 1024 and is not over; 1025
    // MiB is.
    t.mainOver = t.mainBytes / kMiB > kMaxJoinMiB;
    t.rearOver = t.rearBytes / kMiB > kMaxJoinMiB;
    t.mainTooMany = t.mainCount > kMaxJoinFiles;
    t.rearTooMany = t.rearCount > kMaxJoinFiles;
    switch (joinMode_) {
    case kJoinMain:
        t.okEnabled = t.mainCount > 0;
        break;
    case kJoinRear:
        t.okEnabled = t.rearCount > 0;
        break;
    case kJoinBoth:
        t.okEnabled = t.mainCount > 0 && t.rearCount > 0;
        break;
    default:
        t.okEnabled = false;
        break;
    }
    return t;
}

int FileSelection::OkRefusal() const {
    const Totals t = ComputeTotals();
    // Size is checked before count, so a selection that is both too large and has too many files
    // gets 139. okEnabled is not consulted here.
    if (t.mainOver || t.rearOver) {
        return 139;
    }
    if (t.mainTooMany || t.rearTooMany) {
        return 142;
    }
    return 0;
}

playcore::RecordingList FileSelection::Chosen() const {
    playcore::RecordingList out;
    for (int i = 0; i < rowCount(); ++i) {
        if (ticked_[static_cast<std::size_t>(i)]) {
            out.push_back(rows_[static_cast<std::size_t>(i)]);
        }
    }
    return out;
}

} // namespace kestrel
