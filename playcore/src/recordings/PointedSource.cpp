/*
 * Turns a list of paths into the one source the viewer opens, plus a message for each path it does
 * not use. Each path is stat'ed. A folder becomes a Folder source, or a Removable source rooted at
 * the listed drive it belongs to. A regular file must have a camera recording name and be a
 * complete recording to become a File source. The first usable path wins. A later path that is the
 * chosen file's partner is accepted without a message, and every other later path is reported as
 * not opened.
 */
#include "playcore/PointedSource.h"

#include "playcore/MovieProbe.h"
#include "playcore/RecordingNames.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace playcore {

namespace fs = std::filesystem;

namespace {

// The absolute, lexically normal form without a trailing slash (the form the
// file manager keeps its source paths in).
std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    // If fs::absolute reports an error the path is kept as given, so a relative path can come back
    // relative.
    if (ec) {
        p = fs::path(path);
    }
    std::string s = p.lexically_normal().string();
    // lexically_normal keeps a trailing separator, so the slashes are dropped here while a lone
    // "/" stays; "/media/card/" becomes "/media/card".
    while (s.size() > 1 && s.back() == '/') {
        s.pop_back();
    }
    return s;
}

// The listed root `path` is the mount point of, or "".
std::string RemovableRootOf(const std::string& path, const RemovableDrives& drives) {
    for (const std::string& root : drives.roots) {
        // Each root is tested alone by wrapping it in a one-root RemovableDrives, so the root that
        // matched is known; the first match wins.
        if (IsRemovableRoot(path, RemovableDrives{{root}, 0})) {
            return root;
        }
    }
    return {};
}

// The source `path` stands for, or why it stands for none.
std::optional<StartupSource> SourceFor(const std::string& path, const RemovableDrives& drives,
                                       std::string* why) {
    struct stat st {};
    // stat follows symbolic links, so a link is judged by what it points to.
    if (::stat(path.c_str(), &st) != 0) {
        *why = errno == ENOENT ? std::string("does not exist") : std::strerror(errno);
        return std::nullopt;
    }
    const std::string absolute = Absolute(path);
    if (S_ISDIR(st.st_mode)) {
        // Listing a folder needs both read and search permission; errno from access supplies the
        // reason text.
        if (::access(path.c_str(), R_OK | X_OK) != 0) {
            *why = std::string("cannot be read: ") + std::strerror(errno);
            return std::nullopt;
        }
        // A folder on a listed removable drive opens as the whole drive, with the root as its
        // path.
        if (const std::string root = RemovableRootOf(absolute, drives); !root.empty()) {
            return StartupSource{root, SourceKind::Removable};
        }
        return StartupSource{absolute, SourceKind::Folder};
    }
    if (!S_ISREG(st.st_mode)) {
        *why = "is not a folder or a recording file";
        return std::nullopt;
    }
    if (!IsRecordingFileName(absolute)) {
        *why = "is not a recording file of the camera";
        return std::nullopt;
    }
    std::string unreadable;
    // A failure with `unreadable` left empty means the file could be read but has no trailer.
    if (!IsCompleteRecording(absolute, &unreadable)) {
        *why = unreadable.empty() ? std::string("is not a complete recording (no trailer)")
                                  : "cannot be read: " + unreadable;
        return std::nullopt;
    }
    return StartupSource{absolute, SourceKind::File};
}

} // namespace

PointedSource SourceForPaths(const std::vector<std::string>& paths, const RemovableDrives& drives) {
    PointedSource result;
    for (const std::string& path : paths) {
        // Empty entries are skipped without a problem message.
        if (path.empty()) {
            continue;
        }
        std::string why;
        std::optional<StartupSource> source = SourceFor(path, drives, &why);
        if (!source) {
            result.problems.push_back(path + ": " + why);
            continue;
        }
        // The first usable path becomes the source; every later one is either its partner or
        // reported.
        if (!result.source) {
            result.source = std::move(source);
            continue;
        }
        // The other camera's file of the recording being opened comes with it.
        const StartupSource& chosen = *result.source;
        // Example: with "/d/123_104530A_M.MP4" chosen, a later "/d/123_104530A_R.MP4" that
        // FindPartnerFile finds for it is passed over silently; both strings are absolute, so they
        // compare directly.
        if (chosen.kind == SourceKind::File && source->kind == SourceKind::File &&
            FindPartnerFile(chosen.path) == source->path) {
            continue;
        }
        result.problems.push_back(path + ": not opened; the viewer opens one source at a time (" +
                                  chosen.path + ")");
    }
    return result;
}

} // namespace playcore
