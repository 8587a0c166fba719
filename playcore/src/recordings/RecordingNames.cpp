/*
 * Recognises the camera's recording file and folder names and derives facts from them. Names are
 * tested against fixed-length patterns, each compiled once into one byte set per position. The
 * trigger letter before the "_M.MP4" or "_R.MP4" suffix selects a table row that gives a label,
 * filter group, bit and parking flag. FindPartnerFile looks for the other camera's file of the
 * same recording. It swaps the camera letter and tries each trigger letter at the same time and at
 * up to ten seconds either side, checking the disk or a sorted folder listing. Smaller helpers
 * handle join prefixes, base names and UTF-16 lengths of UTF-8 text.
 */
#include "playcore/RecordingNames.h"

#include "playcore/UiText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace playcore {
namespace {

// One row per trigger letter; code repeats the row's index, and the T and U rows share text,
// filter group and bit with P and S, so filters treat them alike.
struct TriggerRow {
    char letter;
    int code;
    int textId; // its label in the UI text table
    int filterGroup;
    uint32_t bit;
    bool parking;
};

// Indexed by code.
constexpr std::array<TriggerRow, 9> kTriggers = {{
    {'A', 0, 26, 0, 0x01, false},
    {'G', 1, 29, 1, 0x04, false},
    {'M', 2, 27, 2, 0x02, false},
    {'P', 3, 28, 3, 0x08, true},
    {'S', 4, 141, 4, 0x10, true},
    {'O', 5, 145, -1, 0x20, false},
    {'R', 6, 146, -1, 0x40, false},
    {'T', 7, 28, 3, 0x08, true},
    {'U', 8, 141, 4, 0x10, true},
}};

// The order in which TriggerCode tries the letters (by code).
constexpr std::array<int, 9> kSearchOrder = {0, 2, 1, 3, 4, 7, 8, 5, 6};

// Any code outside 0..8 gives nullptr, and each accessor below then falls back: 0 for text id and
// bit, "" for label, -1 for filter group, false for parking.
const TriggerRow* RowOf(int code) {
    if (code < 0 || code >= static_cast<int>(kTriggers.size())) {
        return nullptr;
    }
    return &kTriggers[static_cast<std::size_t>(code)];
}

// Only ASCII letters change; bytes of multibyte UTF-8 are left as they are.
char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Case-insensitive (ASCII) substring search.
bool ContainsNoCase(std::string_view text, std::string_view needle) {
    // Example: ContainsNoCase("123_104530p_r.mp4", "P_R.MP4") is true. An empty needle matches any
    // text, even an empty one.
    if (needle.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && AsciiUpper(text[i + k]) == AsciiUpper(needle[k])) {
            ++k;
        }
        if (k == needle.size()) {
            return true;
        }
    }
    return false;
}

// A name pattern of fixed length: literal bytes, "." (any byte but a line
// break) and "[...]" sets with ranges, each optionally repeated "{n,n}" times,
// written as the regular expressions the camera's names are defined by. Every
// pattern the names need is of that form, and matching one is a walk over its
// positions: no regular-expression engine to build at start-up, which cost
// every command and every scan a millisecond and more.
class NamePattern {
public:
    // Each '[' needs a closing ']' and each '{' a closing '}' for the index arithmetic to hold.
    explicit NamePattern(std::string_view pattern) {
        std::size_t i = 0;
        while (i < pattern.size()) {
            ByteSet set{};
            if (pattern[i] == '[') {
                const std::size_t close = pattern.find(']', i);
                for (std::size_t k = i + 1; k < close; ++k) {
                    // A '-' between two members makes a range: in "[0-9]" the '0' at k, the '-' at
                    // k+1 and the '9' at k+2 set all ten digits.
                    if (k + 2 < close && pattern[k + 1] == '-') {
                        for (std::size_t c = Byte(pattern[k]); c <= Byte(pattern[k + 2]); ++c) {
                            set[c] = true;
                        }
                        k += 2;
                    } else {
                        set[Byte(pattern[k])] = true;
                    }
                }
                i = close + 1;
            } else if (pattern[i] == '.') {
                // The "." before "MP4" in the patterns below therefore accepts any character
                // there, not only a dot.
                set.fill(true);
                set['\n'] = false;
                set['\r'] = false;
                ++i;
            } else {
                set[Byte(pattern[i])] = true;
                ++i;
            }
            std::size_t repeat = 1;
            if (i < pattern.size() && pattern[i] == '{') {
                // Only the number before the comma is read; "{6,6}" adds six copies of the set.
                repeat = static_cast<std::size_t>(std::atoi(pattern.data() + i + 1));
                i = pattern.find('}', i) + 1;
            }
            positions_.insert(positions_.end(), repeat, set);
        }
    }

    // The whole of `text` matches.
    bool Matches(std::string_view text) const {
        // Every pattern is fixed-length, so equal length is required; the length test also keeps
        // MatchesAt inside `text`.
        return text.size() == positions_.size() && MatchesAt(text, 0);
    }

    // Some part of `text` matches.
    bool FoundIn(std::string_view text) const {
        // Tries every start that leaves room for the whole pattern; text shorter than the pattern
        // never matches.
        for (std::size_t at = 0; at + positions_.size() <= text.size(); ++at) {
            if (MatchesAt(text, at)) {
                return true;
            }
        }
        return false;
    }

private:
    using ByteSet = std::array<bool, 256>;

    static std::size_t Byte(char c) { return static_cast<unsigned char>(c); }

    bool MatchesAt(std::string_view text, std::size_t at) const {
        for (std::size_t k = 0; k < positions_.size(); ++k) {
            // Each position is a 256-entry table, so testing a byte is a single lookup.
            if (!positions_[k][Byte(text[at + k])]) {
                return false;
            }
        }
        return true;
    }

    std::vector<ByteSet> positions_;
};

// The name patterns, built once on first use; read-only afterwards, so any
// thread may use them.
struct Patterns {
    // [camera letter set][0..3]: camera upper, camera lower, joined upper,
    // joined lower - the order in which the tests try them.
    std::array<NamePattern, 4> main = {
        NamePattern("[0-9]{3,3}_[0-9]{6,6}[APGSM_]{1,1}_[M]{1,1}.MP4"),
        NamePattern("[0-9]{3,3}_[0-9]{6,6}[APGSM_]{1,1}_[M]{1,1}.mp4"),
        NamePattern("J[MRBN]{1,1}[0-9]{2,2}_[0-9]{3,3}_[0-9]{6,6}[APGSM_]{1,1}_[M]{1,1}.MP4"),
        NamePattern("J[MRBN]{1,1}[0-9]{2,2}_[0-9]{3,3}_[0-9]{6,6}[APGSM_]{1,1}_[M]{1,1}.mp4")};
    std::array<NamePattern, 4> rear = {
        NamePattern("[0-9]{3,3}_[0-9]{6,6}[APGSM_]{1,1}_[R]{1,1}.MP4"),
        NamePattern("[0-9]{3,3}_[0-9]{6,6}[APGSM_]{1,1}_[R]{1,1}.mp4"),
        NamePattern("J[MRBN]{1,1}[0-9]{2,2}_[0-9]{3,3}_[0-9]{6,6}[APGSM_]{1,1}_[R]{1,1}.MP4"),
        NamePattern("J[MRBN]{1,1}[0-9]{2,2}_[0-9]{3,3}_[0-9]{6,6}[APGSM_]{1,1}_[R]{1,1}.mp4")};
    std::array<NamePattern, 4> either = {
        NamePattern("[0-9]{3,3}_[0-9]{6,6}[APGSM_]{1,1}_[MR]{1,1}.MP4"),
        NamePattern("[0-9]{3,3}_[0-9]{6,6}[APGSM_]{1,1}_[MR]{1,1}.mp4"),
        NamePattern("J[MRBN]{1,1}[0-9]{2,2}_[0-9]{3,3}_[0-9]{6,6}[APGSM_]{1,1}_[MR]{1,1}.MP4"),
        NamePattern("J[MRBN]{1,1}[0-9]{2,2}_[0-9]{3,3}_[0-9]{6,6}[APGSM_]{1,1}_[MR]{1,1}.mp4")};
    NamePattern joinedPrefix{"J[MRB]{1,1}[0-9]{2,2}_[0-9]{3,3}_"};
    std::array<NamePattern, 2> cameraSuffix = {NamePattern("_[MR]{1,1}.MP4"),
                                               NamePattern("_[MR]{1,1}.mp4")};
    NamePattern folder{"[0-9]{8,8}_[0-9]{3,3}"};
};

const Patterns& P() {
    static const Patterns patterns;
    return patterns;
}

bool Search(std::string_view text, const NamePattern& pattern) {
    return pattern.FoundIn(text);
}

bool FullMatch(std::string_view text, const NamePattern& pattern) {
    return pattern.Matches(text);
}

// Steps shared by the three camera tests: the underscore after the file
// number (index 8 in a joined name, 3 otherwise), a whole-name match of one
// of the four patterns, and a trigger code.
bool MatchesCameraTest(std::string_view name, const std::array<NamePattern, 4>& patterns) {
    // In "JM02_123_104530A_M.MP4" index 8 is the '_' after "123"; in "123_104530A_M.MP4" it is
    // index 3. Any other byte there rejects the name before a pattern runs.
    const std::size_t p = IsJoinedFileName(name) ? 8 : 3;
    if (name.size() > p && name[p] != '_') {
        return false;
    }
    bool matched = false;
    // The four patterns cover plain and joined names with upper- or lower-case extension; the
    // first full match is enough.
    for (const NamePattern& pattern : patterns) {
        if (FullMatch(name, pattern)) {
            matched = true;
            break;
        }
    }
    // A pattern match alone does not pass; TriggerCode must also recognise a letter before the
    // camera suffix.
    return matched && TriggerCode(name) != kNoTrigger;
}

bool IsMp4Extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    // The extension runs to the end of the name, so "exactly the last four
    // characters" means it is four characters long.
    return name.size() - dot == 4 && ContainsNoCase(name.substr(dot), ".MP4");
}

bool IsExistingFile(const std::string& path) {
    struct stat st {};
    // Anything stat can see that is not a directory counts, devices and sockets included; links
    // are followed.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int TwoDigits(std::string_view text, std::size_t at) {
    // The digits are not checked here; the caller has checked them. "104530" read at 0 gives 10.
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

void PutTwoDigits(std::string& text, std::size_t at, int value) {
    // `value` must lie in 0..99 to fit two digits; FindPartnerFile passes 0..23 or 0..59.
    text[at] = static_cast<char>('0' + value / 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
}

} // namespace

int TriggerCode(std::string_view name) {
    // Letters are tried in kSearchOrder (A, M, G, P, S, T, U, O, R), and the first one found wins.
    for (int code : kSearchOrder) {
        const char letter = kTriggers[static_cast<std::size_t>(code)].letter;
        // Builds, for instance, "P_M.MP4" and "P_R.MP4" and looks for either anywhere in the name,
        // ignoring case; "123_104530p_r.mp4" gives code 3.
        const char main[] = {letter, '_', 'M', '.', 'M', 'P', '4'};
        const char rear[] = {letter, '_', 'R', '.', 'M', 'P', '4'};
        if (ContainsNoCase(name, std::string_view(main, sizeof main)) ||
            ContainsNoCase(name, std::string_view(rear, sizeof rear))) {
            return code;
        }
    }
    return kNoTrigger;
}

int TriggerTextId(int code) {
    const TriggerRow* row = RowOf(code);
    return row ? row->textId : 0;
}

const char* TriggerCodeLabel(int code) {
    const TriggerRow* row = RowOf(code);
    return row ? ui_text(row->textId) : "";
}

int TriggerFilterGroup(int code) {
    const TriggerRow* row = RowOf(code);
    return row ? row->filterGroup : -1;
}

uint32_t TriggerBit(int code) {
    const TriggerRow* row = RowOf(code);
    return row ? row->bit : 0;
}

bool IsParkingTrigger(int code) {
    const TriggerRow* row = RowOf(code);
    return row && row->parking;
}

std::string TriggerLabel(std::string_view name) {
    // Names shorter than 16 UTF-16 units get no label, even when a trigger letter is present.
    if (Utf16Length(name) < 16) {
        return {};
    }
    return TriggerCodeLabel(TriggerCode(name));
}

void AddTriggerBits(std::string_view name, uint32_t& bits) {
    // ORs into the caller's mask, so calling it once per name collects every trigger seen; P and T
    // both set 0x08.
    bits |= TriggerBit(TriggerCode(name));
}

bool IsCameraFileName(std::string_view name) {
    if (name.size() < 4) {
        return false;
    }
    // Only the first four bytes are checked here: three digits then '_', as in "123_..."; the rest
    // is left to TriggerCode.
    if (!IsDigit(name[0]) || !IsDigit(name[1]) || !IsDigit(name[2]) || name[3] != '_') {
        return false;
    }
    return TriggerCode(name) != kNoTrigger;
}

bool IsJoinedFileName(std::string_view name) {
    // The prefix is searched anywhere in the name, not only at its start.
    return Search(name, P().joinedPrefix) && TriggerCode(name) != kNoTrigger;
}

bool IsMainFileName(std::string_view name) {
    return MatchesCameraTest(name, P().main);
}
bool IsRearFileName(std::string_view name) {
    return MatchesCameraTest(name, P().rear);
}
bool IsMainOrRearFileName(std::string_view name) {
    return MatchesCameraTest(name, P().either);
}

bool IsRecordingFileName(std::string_view path) {
    const std::string_view name = FileNamePart(path);
    // The folder part of the path is ignored; the extension check needs a real '.', which the
    // patterns' "." does not.
    return IsMainOrRearFileName(name) && IsMp4Extension(name);
}

bool IsRecordingFolderName(std::string_view name) {
    // Eight digits, '_', three digits anywhere in the name: "12345678_001" and "x12345678_001y"
    // both pass.
    return Search(name, P().folder);
}

FolderFileNames::FolderFileNames(std::vector<std::string> names) : sorted_(std::move(names)) {
    // Sorted once so that Contains can binary-search.
    std::sort(sorted_.begin(), sorted_.end());
}

bool FolderFileNames::Contains(std::string_view name) const {
    // The string_view comparator searches without building a std::string; entries must be bare
    // file names, since FindPartnerFile compares only the name part.
    return std::binary_search(sorted_.begin(), sorted_.end(), name,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

std::string FindPartnerFile(std::string_view path) {
    return FindPartnerFile(path, nullptr);
}

std::string FindPartnerFile(std::string_view path, const FolderFileNames* names) {
    const std::string_view name = FileNamePart(path);
    // Offset of the name within `path`, used to cut the name out of each candidate when a folder
    // listing is checked.
    const std::size_t nameStart = path.size() - name.size();
    std::size_t timeAt = 0;
    if (IsCameraFileName(name)) {
        timeAt = 4;
    } else if (IsJoinedFileName(name)) {
        timeAt = 9;
    } else {
        return {};
    }
    // The trigger letter is the seventh and the camera letter the fifth
    // character from the end; both must lie after the time digits.
    if (name.size() < timeAt + 6 + 7) {
        return {};
    }
    // Example: "123_104530A_M.MP4" has 17 characters, the least a plain name can have (4 + 6 + 7);
    // its time digits "104530" sit at 4..9.
    for (std::size_t i = 0; i < 6; ++i) {
        if (!IsDigit(name[timeAt + i])) {
            return {};
        }
    }
    // The camera letter is read from the whole path, fifth from the end, as in "_M.MP4".
    const char camera = path[path.size() - 5];
    if (camera != 'M' && camera != 'R') {
        return {};
    }
    // Seconds since midnight: "104530" gives 10*3600 + 45*60 + 30 = 37530.
    const int t = TwoDigits(name, timeAt) * 3600 + TwoDigits(name, timeAt + 2) * 60 +
                  TwoDigits(name, timeAt + 4);

    std::string candidate(path);
    candidate[candidate.size() - 5] = camera == 'M' ? 'R' : 'M';
    auto exists = [&](const std::string& c) {
        return names != nullptr ? names->Contains(std::string_view(c).substr(nameStart))
                                : IsExistingFile(c);
    };
    const std::size_t timePos = nameStart + timeAt;
    const std::string originalTime = candidate.substr(timePos, 6);
    // For each trigger letter the exact time comes first, then 1 to 10 seconds later and earlier
    // in turn: 104531, 104529, 104532, and so on. The time is restored for each letter because the
    // inner loop leaves the last one tried in place.
    for (const char letter : {'A', 'G', 'M', 'P', 'S'}) {
        candidate[candidate.size() - 7] = letter;
        candidate.replace(timePos, 6, originalTime);
        if (exists(candidate)) {
            return candidate;
        }
        for (int step = 1; step <= 10; ++step) {
            for (const int offset : {step, -step}) {
                const int x = t + offset;
                if (x < 0) {
                    continue; // a time before midnight names no file
                }
                // Hours wrap at 24, so one second after 235959 tries 000000 in the same name.
                PutTwoDigits(candidate, timePos, (x / 3600) % 24);
                PutTwoDigits(candidate, timePos + 2, (x / 60) % 60);
                PutTwoDigits(candidate, timePos + 4, x % 60);
                if (exists(candidate)) {
                    return candidate;
                }
            }
        }
    }
    return {};
}

int JoinCount(std::string_view name) {
    // A name not starting with 'J' counts as one file.
    if (name.empty() || name[0] != 'J') {
        return 1;
    }
    // Characters 2 and 3 as a decimal number (conversion stops at the first
    // character that is not a digit).
    const std::string digits(name.size() > 2 ? name.substr(2, 2) : std::string_view());
    // "JM02_123_..." gives 2, and a name such as "JM" with nothing after gives 0.
    return std::atoi(digits.c_str());
}

std::string StripJoinPrefix(std::string_view name) {
    // Drops the five-byte head: "JM02_123_104530A_M.MP4" becomes "123_104530A_M.MP4"; only the 'J'
    // and the '_' are checked.
    if (name.size() > 4 && name[0] == 'J' && name[4] == '_') {
        return std::string(name.substr(5));
    }
    return std::string(name);
}

std::string RecordingBaseName(std::string_view path) {
    if (Search(path, P().cameraSuffix[0]) || Search(path, P().cameraSuffix[1])) {
        // The suffix is searched anywhere, but the last six characters are cut in any case:
        // "/d/123_104530A_M.MP4" gives "/d/123_104530A". Only upper-case M or R with "MP4" or
        // "mp4" matches.
        return std::string(path.substr(0, path.size() - 6));
    }
    return std::string(path);
}

std::string_view FileNamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // A path without '/' is its own name, and a trailing '/' gives an empty name.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        std::size_t u = 1;
        // Counts by lead byte: a four-byte sequence needs a surrogate pair and counts 2, every
        // other sequence counts 1; continuation bytes are not checked.
        if (lead >= 0xF0 && lead < 0xF8) {
            len = 4;
            u = 2;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            len = 3;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            len = 2;
        }
        // A sequence cut short by the end of the text counts each remaining byte as one unit:
        // "\xE2\x82" gives 2.
        if (i + len > text.size()) {
            len = 1;
            u = 1;
        }
        units += u;
        i += len;
    }
    return units;
}

uint16_t FirstUtf16Unit(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(text[0]);
    auto cont = [&](std::size_t k) -> uint32_t {
        return k < text.size() ? static_cast<unsigned char>(text[k]) & 0x3Fu : 0u;
    };
    if (b0 < 0xC0) { // ASCII, or a stray continuation byte taken as it stands
        return b0;
    }
    if (b0 < 0xE0) {
        // "é" (C3 A9) gives (0x03 << 6) | 0x29 = 0xE9; a missing continuation byte counts as 0.
        return static_cast<uint16_t>(((b0 & 0x1Fu) << 6) | cont(1));
    }
    if (b0 < 0xF0) {
        return static_cast<uint16_t>(((b0 & 0x0Fu) << 12) | (cont(1) << 6) | cont(2));
    }
    const uint32_t cp = ((b0 & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
    if (cp < 0x10000) {
        return static_cast<uint16_t>(cp);
    }
    // Above U+FFFF only the high surrogate is returned: U+1F600 gives 0xD800 + (0xF600 >> 10) =
    // 0xD83D.
    return static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10));
}

} // namespace playcore
