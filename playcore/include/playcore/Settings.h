// The viewer's persisted settings: the file "Default_Folder.ini" in the
// settings folder the caller hands in (SettingsLocation decides it: the start
// directory for a portable copy, else the user's configuration folder).
// Every call opens the file afresh, so the functions can be used from any
// thread and several running copies share one file.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace playcore {

// Sections and keys, spelled as stored in the file.
namespace settings {
inline constexpr char kFileName[] = "Default_Folder.ini";

inline constexpr char kDisplay[] = "DISPLAY";
inline constexpr char kInfoCheck[] = "INFOCHECK";
inline constexpr char kAspect[] = "ASPECT";
inline constexpr char kVolume[] = "VOLUME";
inline constexpr char kModelSelect[] = "MODELSELECT";

inline constexpr char kDecode[] = "DECODE";
inline constexpr char kHw[] = "HW";

inline constexpr char kFolderPath[] = "FOLDERPATH";
inline constexpr char kCsvFolder[] = "CSV_FOLDER";
inline constexpr char kConnectFolder[] = "CONNECT_FOLDER";
inline constexpr char kConvertFolder[] = "CONVERT_FOLDER";
inline constexpr char kSnapshotFolder[] = "SNAPSHOT_FOLDER";
inline constexpr char kClipFolder[] = "CLIP_FOLDER";
// The upload conversion's overlay: "0" none, "1" date, time and speed, "2"
// with the G values as well.
inline constexpr char kConvert[] = "CONVERT";
inline constexpr char kOverlay[] = "OVERLAY";
// The folder of the last GPS track export.
inline constexpr char kTrackFolder[] = "TRACK_FOLDER";

inline constexpr char kSource[] = "SOURCE";
inline constexpr char kSelect[] = "SELECT";
inline constexpr char kSd[] = "SD";
inline constexpr char kFolder[] = "FOLDER";
inline constexpr char kFile[] = "FILE";

// The update check's server base address; empty (the default) means no check.
inline constexpr char kUpdate[] = "UPDATE";
inline constexpr char kServer[] = "SERVER";
// The map's tile address template ({z}/{x}/{y}); empty means the default.
inline constexpr char kMap[] = "MAP";
inline constexpr char kTileUrl[] = "TILEURL";

// Longest value a read returns, in characters (the classic 260-character
// buffer with its terminator).
inline constexpr std::size_t kMaxValueChars = 259;

inline constexpr int kDefaultVolume = 65535;
} // namespace settings

// <folder>/Default_Folder.ini
std::filesystem::path SettingsFilePath(const std::filesystem::path& folder);

// Whether the settings file exists; its absence at start-up means first run.
bool SettingsFileExists(const std::filesystem::path& folder);

// The stored value, or "" when the file, the section or the key is missing
// or the file cannot be read. Sections and keys match without regard to
// case; the value is cut to its first 259 characters (UTF-8 sequences are
// never split).
std::string ReadSetting(const std::filesystem::path& folder, std::string_view section,
                        std::string_view key);

// Stores the value and returns whether it reached the disk. The file is
// replaced atomically (temporary file, fsync, rename), so a crash or a full
// disk leaves either the old or the new file, never a truncated one.
// Refuses (false, file untouched, `error` set when given) texts that would
// break the file's lines, a settings file that is a symbolic link (it is
// read through, never written through), one the user may not write (or,
// for the superuser, without any write bit), one it cannot read back first,
// and a folder it cannot write. A refused file or folder is reported in one
// line on stderr; the user is not asked. SettingsSession keeps such a value
// for the rest of the session.
bool WriteSetting(const std::filesystem::path& folder, std::string_view section,
                  std::string_view key, std::string_view value, std::string* error = nullptr);

// WriteSetting with the number written as "%d".
bool WriteSettingNumber(const std::filesystem::path& folder, std::string_view section,
                        std::string_view key, int value);

// The settings as one running program sees them: the file, plus the values
// whose write the file refused (a link, a read-only file or folder, a full
// disk), kept until the program ends so that the user's choice holds for the
// session. Safe to use from several threads.
class SettingsSession {
public:
    // `writable` false: the folder is known to refuse writes (see
    // SettingsLocation), so every value written is kept for the session
    // without trying the disk, and without a line on stderr for each.
    explicit SettingsSession(std::filesystem::path folder, bool writable = true);

    const std::filesystem::path& folder() const { return folder_; }
    // The value kept for the session when the last write of the key failed,
    // else ReadSetting's.
    std::string Read(std::string_view section, std::string_view key) const;
    // WriteSetting; a refused write keeps the value for Read (a text that
    // cannot be stored at all is not kept).
    bool Write(std::string_view section, std::string_view key, std::string_view value);
    bool WriteNumber(std::string_view section, std::string_view key, int value);

private:
    static std::string KeyOf(std::string_view section, std::string_view key);

    std::filesystem::path folder_;
    bool writable_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> kept_; // "SECTION\nKEY" in upper case -> value
};

// The classic decimal parse of a setting: leading blanks, an optional sign,
// then digits up to the first non-digit; no digits give 0; values beyond the
// int range saturate.
int ParseSettingDecimal(std::string_view text);

// DISPLAY/VOLUME: "" gives 65535, anything else its decimal value, kept
// within 0..65535.
int VolumeFromSetting(std::string_view text);

// DISPLAY/MODELSELECT: the decimal value when it is 0, 1 or 2, else 0 (none).
int ModelSelectFromSetting(std::string_view text);

// DECODE/HW: hardware decoding only for exactly "on".
bool HardwareDecodeFromSetting(std::string_view text);

// First run: writes DISPLAY/INFOCHECK=31, DISPLAY/ASPECT=on and
// DISPLAY/VOLUME=65535 (which creates the file). Returns whether all three
// writes succeeded; the session keeps those that did not.
bool WriteFirstRunDefaults(SettingsSession& session);

// What the main window reads from the settings while it starts.
struct StartupSettings {
    bool fileExisted = false;    // false on first run: the product must be asked for
    bool hardwareDecode = false; // DECODE/HW == "on"
    int volume = settings::kDefaultVolume;
    int modelSelect = 0; // DISPLAY/MODELSELECT; 0 on first run until chosen
};

// The start-up sequence on the settings: notes whether the file exists,
// writes the first-run defaults when it does not, then reads DECODE/HW,
// DISPLAY/VOLUME and (when the file existed) DISPLAY/MODELSELECT, all
// through the session.
StartupSettings LoadStartupSettings(SettingsSession& session);

} // namespace playcore
