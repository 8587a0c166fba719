/*
 * Keeps the viewer's settings in an INI file in a start directory. A read takes only a regular
 * file of bounded size. A write validates the text, locks the directory, refuses links,
 * non-regular and read-only files, reads the current text back, sets one key and replaces the file
 * through AtomicOutputFile. SettingsSession sits above these: a value it could not write is kept
 * in memory for the session and is read before the file. The remaining functions turn stored text
 * into clamped numbers and write the first-run defaults.
 */
#include "playcore/Settings.h"

#include "playcore/AtomicOutputFile.h"
#include "playcore/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace playcore {

namespace fs = std::filesystem;

namespace {

// A settings file beyond this size is not ours; it is neither parsed nor
// rewritten.
constexpr off_t kMaxFileBytes = 4 * 1024 * 1024;

// Missing is kept apart from Failed because a write may create an absent file but must not replace
// one it could not read.
enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const fs::path& path, std::string& out) {
    out.clear();
    // Non-blocking, so that a FIFO planted under the name cannot hang the
    // open; only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat st {};
    // Anything but a regular file within kMaxFileBytes counts as a failure, not as missing.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        ::close(fd);
        return ReadResult::Failed;
    }
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) {
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
        // Checked again while reading, since the file may grow after fstat.
        if (out.size() > static_cast<std::size_t>(kMaxFileBytes)) {
            ::close(fd);
            return ReadResult::Failed;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
}

// Cuts `s` to at most `maxChars` UTF-8 characters.
std::string CutToChars(std::string s, std::size_t maxChars) {
    std::size_t chars = 0;
    // Every byte that is not a continuation byte (10xxxxxx) starts a character, and the string is
    // cut before the start of character maxChars + 1. With a limit of 2, "aéb" keeps "aé", which
    // is three bytes.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) {
            if (chars == maxChars) {
                s.resize(i);
                return s;
            }
            ++chars;
        }
    }
    return s;
}

// Holds an exclusive advisory lock on the start directory for one
// read-modify-write, so two running copies do not lose each other's key.
class DirectoryLock {
public:
    // If the directory cannot be opened, no lock is held and the write goes on without one.
    explicit DirectoryLock(const fs::path& dir)
        : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) {
            // Waits for the lock, retrying only when a signal interrupts the wait.
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~DirectoryLock() {
        if (fd_ >= 0) {
            ::close(fd_); // releases the lock
        }
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int fd_;
};

} // namespace

fs::path SettingsFilePath(const fs::path& startDir) {
    return startDir / settings::kFileName;
}

bool SettingsFileExists(const fs::path& startDir) {
    std::error_code ec;
    return fs::exists(SettingsFilePath(startDir), ec);
}

// A missing or unreadable file, or an absent key, reads as empty. A value found is cut to
// kMaxValueChars characters.
std::string ReadSetting(const fs::path& startDir, std::string_view section, std::string_view key) {
    std::string text;
    if (ReadWholeFile(SettingsFilePath(startDir), text) != ReadResult::Ok) {
        return {};
    }
    std::optional<std::string> value = IniFile::Parse(text).Get(section, key);
    if (!value) {
        return {};
    }
    return CutToChars(std::move(*value), settings::kMaxValueChars);
}

namespace {

// Why the settings file must not be replaced, or "" when it may be. A link
// is never written through (it may point at any file of the user's); a file
// the user took the write permission from stays as it is. The superuser,
// whom permissions do not stop, is held back by the mode bits alone.
std::string WhyNotReplaceable(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return {}; // no file yet: a new one is created
    }
    if (S_ISLNK(st.st_mode)) {
        return "it is a symbolic link";
    }
    if (!S_ISREG(st.st_mode)) {
        return "it is not a regular file";
    }
    // Other users are checked with the effective IDs and without following a final link; for the
    // superuser any write bit counts.
    const bool writable = ::geteuid() == 0 ? (st.st_mode & 0222) != 0
                                           : ::faccessat(AT_FDCWD, path.c_str(), W_OK,
                                                         AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
    return writable ? std::string() : "it is read-only";
}

// Always returns false, so each caller can return its result directly.
bool SettingNotWritten(const fs::path& path, std::string_view section, std::string_view key,
                       const std::string& why, std::string* error) {
    if (error != nullptr) {
        *error = why;
    }
    // The user is not interrupted for this; the log says why.
    std::fprintf(stderr, "BrivonaS: %s not written to %s (%s); kept for this session only\n",
                 (std::string(section) + "/" + std::string(key)).c_str(), path.c_str(),
                 why.c_str());
    return false;
}

} // namespace

bool WriteSetting(const fs::path& startDir, std::string_view section, std::string_view key,
                  std::string_view value, std::string* error) {
    const fs::path target = SettingsFilePath(startDir);
    if (!IniFile::IsValidSettingText(section, key, value)) {
        if (error != nullptr) {
            *error = "the text cannot be stored in the file";
        }
        return false;
    }
    // A bare file name has an empty parent, so the current directory is locked.
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // The lock is held until return, so the file that is checked, read back and replaced is one no
    // other copy using this lock changes in between.
    DirectoryLock lock(dir);
    if (const std::string why = WhyNotReplaceable(target); !why.empty()) {
        return SettingNotWritten(target, section, key, why, error);
    }
    // A new file gets 0644; a replaced one keeps its permissions.
    AtomicOutputFile::Options options;
    options.mode = 0644;
    options.keepExistingMode = true;
    AtomicOutputFile out;
    if (!out.Open(target.string(), options)) {
        return SettingNotWritten(target, section, key, out.error(), error);
    }
    std::string text;
    // A missing file reads as empty text, so the new file holds only this key.
    if (ReadWholeFile(target, text) == ReadResult::Failed) {
        // Never replace a file that could not be read back.
        return SettingNotWritten(target, section, key, "it cannot be read back", error);
    }
    IniFile ini = IniFile::Parse(text);
    ini.Set(section, key, value);
    const std::string bytes = ini.Serialize();
    if (!out.Write(bytes.data(), bytes.size()) || !out.Commit()) {
        return SettingNotWritten(target, section, key, out.error(), error);
    }
    return true;
}

bool WriteSettingNumber(const fs::path& startDir, std::string_view section, std::string_view key,
                        int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return WriteSetting(startDir, section, key, buf);
}

SettingsSession::SettingsSession(fs::path folder, bool writable)
    : folder_(std::move(folder)), writable_(writable) {}

// ASCII letters are upper-cased, so kept values ignore letter case. The newline keeps section "a"
// with key "bc" apart from section "ab" with key "c".
std::string SettingsSession::KeyOf(std::string_view section, std::string_view key) {
    std::string k = std::string(section) + "\n" + std::string(key);
    for (char& c : k) {
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return k;
}

// A value kept from a refused write wins over the file. The lock is let go before the file is
// read.
std::string SettingsSession::Read(std::string_view section, std::string_view key) const {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto it = kept_.find(KeyOf(section, key));
        if (it != kept_.end()) {
            return CutToChars(it->second, settings::kMaxValueChars);
        }
    }
    return folder_.empty() ? std::string() : ReadSetting(folder_, section, key);
}

bool SettingsSession::Write(std::string_view section, std::string_view key,
                            std::string_view value) {
    // The file write runs outside the lock. Afterwards a success drops any kept value, so the file
    // is read again, and a refusal keeps valid text in memory. Invalid text is not kept, which
    // leaves any earlier kept value in place.
    const bool written = writable_ && WriteSetting(folder_, section, key, value);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (written) {
        kept_.erase(KeyOf(section, key));
    } else if (IniFile::IsValidSettingText(section, key, value)) {
        kept_[KeyOf(section, key)] = std::string(value);
    }
    return written;
}

bool SettingsSession::WriteNumber(std::string_view section, std::string_view key, int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return Write(section, key, buf);
}

// Skips leading white space, takes one sign and the digits that follow, and stops at the first
// other character; no digits give 0. The magnitude stops at INT_MAX + 1, so "  42abc" gives 42,
// "-99999999999" gives INT_MIN and "99999999999" gives INT_MAX.
int ParseSettingDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) {
            v = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        v = -v;
    }
    if (v > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(v);
}

int VolumeFromSetting(std::string_view text) {
    // Only an empty text gets the default; any other text without digits parses as 0. The result
    // is held to 0..65535.
    if (text.empty()) {
        return settings::kDefaultVolume;
    }
    const int v = ParseSettingDecimal(text);
    return v < 0 ? 0 : (v > 65535 ? 65535 : v);
}

int ModelSelectFromSetting(std::string_view text) {
    const int v = ParseSettingDecimal(text);
    // Anything outside 0..2, including unparsable text, selects 0.
    return (v >= 0 && v <= 2) ? v : 0;
}

bool HardwareDecodeFromSetting(std::string_view text) {
    // Only the exact lower-case "on" enables it.
    return text == "on";
}

bool WriteFirstRunDefaults(SettingsSession& session) {
    bool ok = session.Write(settings::kDisplay, settings::kInfoCheck, "31");
    // Because ok stands on the right of &&, each write is tried even after an earlier one fails.
    ok = session.Write(settings::kDisplay, settings::kAspect, "on") && ok;
    ok = session.WriteNumber(settings::kDisplay, settings::kVolume, settings::kDefaultVolume) && ok;
    return ok;
}

StartupSettings LoadStartupSettings(SettingsSession& session) {
    StartupSettings s;
    // Checked before the defaults are written. A first run therefore reports no file and keeps the
    // model selection StartupSettings starts with.
    s.fileExisted = !session.folder().empty() && SettingsFileExists(session.folder());
    if (!s.fileExisted) {
        WriteFirstRunDefaults(session); // a refused write is kept for the session
    }
    s.hardwareDecode = HardwareDecodeFromSetting(session.Read(settings::kDecode, settings::kHw));
    s.volume = VolumeFromSetting(session.Read(settings::kDisplay, settings::kVolume));
    if (s.fileExisted) {
        s.modelSelect =
            ModelSelectFromSetting(session.Read(settings::kDisplay, settings::kModelSelect));
    }
    return s;
}

} // namespace playcore
