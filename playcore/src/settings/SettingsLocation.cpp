#include "playcore/SettingsLocation.h"

#include "playcore/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace playcore {

namespace fs = std::filesystem;

namespace {

// A new folder of the user's configuration is private to the user.
constexpr mode_t kConfigFolderMode = 0700;

// The user's home: $HOME, else the password database's entry.
fs::path HomeFolder(const EnvironmentReader& environment) {
    const char* home = environment("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd* pw = ::getpwuid(::getuid());
        pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
        return pw->pw_dir;
    }
    return {};
}

// The configuration base folder; a relative $XDG_CONFIG_HOME is ignored, as
// the base directory rules say.
fs::path ConfigBase(const EnvironmentReader& environment) {
    const char* xdg = environment("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const fs::path home = HomeFolder(environment);
    return home.empty() ? fs::path() : home / ".config";
}

// Creates `folder` and its missing parents with kConfigFolderMode; "" on
// success, else why not.
std::string MakeFolder(const fs::path& folder) {
    fs::path built;
    for (const fs::path& part : folder) {
        built /= part;
        struct stat st {};
        if (::stat(built.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                return built.string() + " is not a folder";
            }
            continue;
        }
        if (errno != ENOENT) {
            return built.string() + ": " + std::strerror(errno);
        }
        if (::mkdir(built.c_str(), kConfigFolderMode) != 0 && errno != EEXIST) {
            return built.string() + ": " + std::strerror(errno);
        }
    }
    return {};
}

} // namespace

SettingsLocation LocateSettings(const fs::path& startDir, const EnvironmentReader& environment) {
    SettingsLocation location;
    std::error_code ec;
    // symlink_status: a link planted under the name is still "a file here";
    // the writer refuses to write through it.
    if (fs::exists(fs::symlink_status(startDir / settings::kFileName, ec))) {
        location.folder = startDir;
        location.portable = true;
        return location;
    }
    const fs::path base = ConfigBase(environment);
    if (base.empty()) {
        location.writable = false;
        location.problem = "no home folder is known";
        return location;
    }
    location.folder = base / settings::kConfigFolderName;
    location.problem = MakeFolder(location.folder);
    if (location.problem.empty() &&
        ::faccessat(AT_FDCWD, location.folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        location.problem = std::strerror(errno);
    }
    location.writable = location.problem.empty();
    return location;
}

SettingsLocation LocateSettings(const fs::path& startDir) {
    return LocateSettings(startDir, [](const char* name) { return std::getenv(name); });
}

std::string SessionOnlyNotice(const SettingsLocation& location) {
    if (location.writable) {
        return {};
    }
    const std::string where =
        location.folder.empty() ? std::string("the settings folder") : location.folder.string();
    return "BrivonaS: settings cannot be stored in " + where + " (" + location.problem +
           "); the defaults apply and changes are kept for this session only";
}

} // namespace playcore
