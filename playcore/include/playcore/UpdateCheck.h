// The rules of the update check, free of any network code: reading a version
// file, normalising firmware versions, deciding what differs and composing the
// notice. The network side fetches the files and shows the notice; everything
// that decides what the user is told lives here so it can be tested alone.
#pragma once

#include "playcore/UiText.h"
#include "playcore/Version.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace playcore {

namespace update {
inline constexpr char kViewerVersionPath[] = "/0_recorder/viewer/Brivona/Brivona_version.txt";
inline constexpr char kViewerPagePath[] = "/0_recorder/viewer/Brivona/viewer.html";
inline constexpr char kFirmwareVersionPath[] = "/taiou/dr_updata/tr80a/tr80a_sw_version.txt";
inline constexpr char kFirmwarePagePath[] = "/taiou/dr_updata/tr80a/tr80a.html";

// Only the first block of a version file is read.
inline constexpr std::size_t kMaxVersionFileBytes = 1024;
// A version text of this many characters or more counts as a failed fetch.
inline constexpr std::size_t kMaxVersionChars = 259;
// A composed notice longer than this (in UTF-16 units, markup included) is not shown.
inline constexpr std::size_t kMaxNoticeChars = 1299;
} // namespace update

// The version in a version file's text: everything after the first "VER:" up
// to the end of the text (no trimming: a trailing line break belongs to it).
// Only the first 1024 bytes count. Empty optional when there is no marker or
// the version is longer than 259 characters.
std::optional<std::string> ParseVersionFile(std::string_view fileText);

// Firmware versions only: letters dropped, the rest copied up to (not
// including) the third "."; "V1.02.03.0004" gives "1.02.03".
std::string NormaliseFirmwareVersion(std::string_view version);

// The server's base address (UPDATE/SERVER) joined with one of the fixed
// paths; "" when the base is empty (no check is made then).
std::string UpdateUrl(std::string_view serverBase, std::string_view path);

// One piece of the notice: plain text (shown as it stands, whatever it
// holds) or a link whose target and shown text are the same address.
struct NoticeSegment {
    std::string text;
    bool link = false;
};

// The notice: an ordered list of segments. Line breaks are "\r\n".
struct UpdateNotice {
    std::vector<NoticeSegment> segments;

    // The notice in the link control's markup: text as it stands, links as
    // <a href="ADDRESS">ADDRESS</a>. Its length decides whether it is shown.
    std::string Markup() const;
};

// What the worker found. A fetch that failed is an empty optional.
struct UpdateFindings {
    std::string firmwareInUse;                 // "" when the source had no recording
    std::optional<std::string> latestFirmware; // fetched only when firmwareInUse is set
    std::optional<std::string> latestViewer;
    std::string firmwarePage; // link targets (full addresses)
    std::string viewerPage;
};

// The texts the notice is made of (ids 107 to 112), in the user's language.
struct UpdateTexts {
    std::string intro;          // 107
    std::string currentVersion; // 109
    std::string firmware;       // 110
    std::string updateVersion;  // 111
    std::string viewer;         // 112

    static UpdateTexts From(const UiTexts& texts);
};

// The notice for the findings, or nothing: when the viewer fetch failed,
// when neither version differs, or when the composed markup is longer than
// 1299 UTF-16 units.
std::optional<UpdateNotice> ComposeUpdateNotice(const UpdateFindings& findings,
                                                const UpdateTexts& texts);

} // namespace playcore
