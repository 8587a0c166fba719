// The rules of the recording list that need no window: which descriptors the
// trigger filter lets through, the text a row shows and the colours it is
// painted in.
#pragma once

#include <playcore/RecordingDescriptor.h>

#include <QColor>
#include <QString>
#include <array>

namespace kestrel {

// Five show flags, one per filter group 0..4 of the trigger table.
using TriggerFilterFlags = std::array<bool, 5>;
inline constexpr TriggerFilterFlags kShowAll{true, true, true, true, true};

// Whether a recording passes the filter: codes 0..4 use the flag of their own
// group, T (7) and U (8) those of groups 3 and 4; O, R and names without a
// trigger have no flag and always pass.
bool PassesTriggerFilter(const playcore::RecordingDescriptor& d, const TriggerFilterFlags& flags);

// The full list after the filter, in order.
playcore::RecordingList FilterDisplayed(const playcore::RecordingList& full,
                                        const TriggerFilterFlags& flags);

// The row text: the name (main, else rear) cut before its camera suffix when
// its first '.' lies at index 3 or later ("001_123456A_M.MP4" shows as
// "001_123456A"); otherwise the whole name. Bytes that are not UTF-8 show as
// replacement characters.
QString RowText(const std::string& name);

struct RowColours {
    QColor fill;
    QColor text;
};

// The fill and text colour of a row by the trigger code of its name and
// whether it is the current row: G, M, S, O, R and U rows are light, A, P, T
// and unnamed ones dark.
RowColours RowColoursFor(int triggerCode, bool current);

inline const QColor kListBackground{0x23, 0x18, 0x15}; // 0x151823 as COLORREF
inline const QColor kRowFrame{0x88, 0x88, 0x88};

} // namespace kestrel
