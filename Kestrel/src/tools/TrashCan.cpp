#include "tools/TrashCan.h"

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kestrel {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kPrivateFolder = 0700;

// Makes `dir` and its missing parents, each new one private to the user.
bool MakeFolders(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        return true;
    }
    if (dir.has_parent_path() && dir.parent_path() != dir && !MakeFolders(dir.parent_path())) {
        return false;
    }
    return ::mkdir(dir.c_str(), kPrivateFolder) == 0 || errno == EEXIST;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string TrashCan::HomeTrash() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return (fs::path(data) / "Trash").string();
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return (fs::path(home) / ".local" / "share" / "Trash").string();
}

bool TrashCan::MakeHomeTrash() {
    const std::string trash = HomeTrash();
    if (trash.empty()) {
        return false;
    }
    return MakeFolders(fs::path(trash) / "files") && MakeFolders(fs::path(trash) / "info");
}

bool TrashCan::IsTrashEntry(const std::string& pathInTrash) {
    const fs::path entry(pathInTrash);
    if (!entry.is_absolute() || entry.parent_path().filename() != "files") {
        return false;
    }
    const fs::path trash = entry.parent_path().parent_path();
    const std::string name = trash.filename().string();
    const std::string uid = std::to_string(::getuid());
    // The user's trash, a medium's .Trash-<uid>, or a medium's shared .Trash/<uid>.
    return trash == fs::path(HomeTrash()) || name == ".Trash-" + uid ||
           (name == uid && trash.parent_path().filename() == ".Trash");
}

bool TrashCan::MoveToTrash(const std::string& path) {
    if (path.empty() || !Exists(path)) {
        return true;
    }
    // Without the user's trash the system's move would pick a folder of the
    // working directory; make it first (failing that, a medium's own trash
    // may still take the file).
    MakeHomeTrash();
    QString where;
    if (!QFile::moveToTrash(QString::fromStdString(path), &where)) {
        return false;
    }
    const std::string moved = where.toStdString();
    if (IsTrashEntry(moved)) {
        return true;
    }
    // Moved somewhere that is no trash: put it back and say so.
    std::error_code ec;
    fs::rename(moved, path, ec);
    return false;
}

} // namespace kestrel
