/*
 * Composes the update notice shown when the viewer or firmware version differs from the latest
 * known one. The version is read from a version file, and firmware versions are normalised before
 * they are compared. The notice is built as text and link segments through AppendSection, and
 * Markup joins them with anchor tags. The file's version and the whole markup are refused when
 * their UTF-16 length passes the update limits.
 */
#include "playcore/UpdateCheck.h"

#include <cctype>

namespace playcore {

namespace {

// Length in UTF-16 units of UTF-8 text, as the notice's limits count it. A
// stray continuation byte counts as nothing, a stray lead byte as one unit.
std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0U) == 0x80U) {
            continue;
        }
        // Bytes from 0xF0 up lead four-byte sequences, which take a surrogate pair: a four-byte
        // character counts 2, a three-byte one counts 1.
        units += byte >= 0xF0U ? 2 : 1;
    }
    return units;
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void AppendSection(std::vector<NoticeSegment>& out, const std::string& heading,
                   const std::string& inUse, const std::string& latest, const std::string& page,
                   const UpdateTexts& texts) {
    out.push_back({heading + ":\r\n" + texts.currentVersion, false});
    out.push_back({inUse, false});
    out.push_back({"   \xE2\x86\x92   " + texts.updateVersion, false});
    out.push_back({latest, false});
    out.push_back({"\r\n\r\nURL : ", false});
    out.push_back({page, true});
}

} // namespace

UpdateTexts UpdateTexts::From(const UiTexts& texts) {
    return {texts(107), texts(109), texts(110), texts(111), texts(112)};
}

std::optional<std::string> ParseVersionFile(std::string_view fileText) {
    constexpr std::string_view kMarker = "VER:";
    const std::size_t at = fileText.find(kMarker);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    // All text after the first marker is the version, trailing line breaks included, e.g.
    // "VER:1.2\n" gives "1.2\n".
    std::string version(fileText.substr(at + kMarker.size()));
    if (Utf16Length(version) > update::kMaxVersionChars) {
        return std::nullopt;
    }
    return version;
}

std::string NormaliseFirmwareVersion(std::string_view version) {
    std::string out;
    int dots = 0;
    for (const char c : version) {
        if (IsAsciiLetter(c)) {
            continue;
        }
        if (c == '.' && ++dots == 3) {
            break;
        }
        out.push_back(c);
    }
    return out;
}

std::string UpdateUrl(std::string_view serverBase, std::string_view path) {
    // Trailing slashes and spaces are trimmed before path is appended; a base made only of those
    // gives an empty URL.
    while (!serverBase.empty() && (serverBase.back() == '/' || serverBase.back() == ' ')) {
        serverBase.remove_suffix(1);
    }
    if (serverBase.empty()) {
        return {};
    }
    return std::string(serverBase) + std::string(path);
}

std::string UpdateNotice::Markup() const {
    std::string out;
    for (const NoticeSegment& s : segments) {
        if (s.link) {
            out += "<a href=\"" + s.text + "\">" + s.text + "</a>";
        } else {
            out += s.text;
        }
    }
    return out;
}

std::optional<UpdateNotice> ComposeUpdateNotice(const UpdateFindings& findings,
                                                const UpdateTexts& texts) {
    if (!findings.latestViewer) {
        return std::nullopt; // without the viewer's answer nothing is shown
    }
    // Any string difference counts, whether the answer is newer or older.
    const bool viewerDiffers = *findings.latestViewer != kProgramVersion;
    // Both firmware versions are compared and shown in their normalised form.
    const std::string firmwareInUse = NormaliseFirmwareVersion(findings.firmwareInUse);
    const std::string latestFirmware =
        findings.latestFirmware ? NormaliseFirmwareVersion(*findings.latestFirmware) : "";
    // Emptiness is judged on the raw in-use string, so "ABC", which normalises to empty, is still
    // compared.
    const bool firmwareDiffers = !findings.firmwareInUse.empty() &&
                                 findings.latestFirmware.has_value() &&
                                 latestFirmware != firmwareInUse;
    if (!viewerDiffers && !firmwareDiffers) {
        return std::nullopt;
    }

    UpdateNotice notice;
    notice.segments.push_back({texts.intro + "\r\n\r\n", false});
    if (firmwareDiffers) {
        AppendSection(notice.segments, texts.firmware, firmwareInUse, latestFirmware,
                      findings.firmwarePage, texts);
    }
    // The separators appear only when both sections do, with firmware first.
    if (firmwareDiffers && viewerDiffers) {
        notice.segments.push_back({"\r\n\r\n\r\n", false});
    }
    if (viewerDiffers) {
        AppendSection(notice.segments, texts.viewer, kProgramVersion, *findings.latestViewer,
                      findings.viewerPage, texts);
    }
    if (firmwareDiffers && viewerDiffers) {
        notice.segments.push_back({"\r\n", false});
    }
    // The length is measured on the final markup, tags and URLs included, so a long page URL drops
    // the whole notice.
    if (Utf16Length(notice.Markup()) > update::kMaxNoticeChars) {
        return std::nullopt;
    }
    return notice;
}

} // namespace playcore
