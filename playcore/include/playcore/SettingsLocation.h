// Where the settings file lives. A Default_Folder.ini in the start directory
// (a portable copy beside the program, or a test's own folder) is used as it
// stands; otherwise the file belongs in the user's configuration folder,
// $XDG_CONFIG_HOME/BrivonaS (~/.config/BrivonaS when the variable is unset or
// not an absolute path), where every desktop program keeps its settings.
// Nothing is ever written into the start directory in that case. The viewer
// and brivona-tool both find the file through here.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace playcore {

namespace settings {
// The folder under the configuration folder that holds the settings file.
inline constexpr char kConfigFolderName[] = "BrivonaS";
} // namespace settings

struct SettingsLocation {
    std::filesystem::path folder; // the folder that holds (or will hold) the file
    bool portable = false;        // the start directory's own file
    // False when the folder could not be created or written (a read-only
    // home, a file where the folder should be): values are then held for the
    // session only, and `problem` says why.
    bool writable = true;
    std::string problem;
};

// Looks up an environment variable; nullptr when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

// Decides the folder, creating the configuration folder (mode 0700, as the
// desktop's base directory rules ask) when it is to be used and is missing.
// Reads nothing from the settings file and writes nothing into the start
// directory.
SettingsLocation LocateSettings(const std::filesystem::path& startDir,
                                const EnvironmentReader& environment);
// The same with the process's environment.
SettingsLocation LocateSettings(const std::filesystem::path& startDir);

// The one stderr line that tells the user the settings are held for this
// session only; "" when the location is writable.
std::string SessionOnlyNotice(const SettingsLocation& location);

} // namespace playcore
