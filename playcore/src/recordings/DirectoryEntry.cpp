#include "playcore/DirectoryEntry.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace playcore {

bool ListDirectory(const std::string& path, DirectoryListing& entries, int* error) {
    entries.clear();
    if (error != nullptr) {
        *error = 0;
    }
    // An empty path names no folder (it must not fall back to the working
    // directory).
    DIR* dir = path.empty() ? nullptr : ::opendir(path.c_str());
    if (dir == nullptr) {
        if (error != nullptr) {
            *error = path.empty() ? ENOENT : errno;
        }
        return false;
    }
    const int dirFd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (e == nullptr) {
            // End of the listing, or a read error: keep what was read.
            if (errno != 0 && error != nullptr) {
                *error = errno;
            }
            break;
        }
        DirectoryEntry entry;
        entry.name = e->d_name;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            // Some file systems do not report the type in the listing.
            struct stat own {};
            if (::fstatat(dirFd, e->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISLNK(own.st_mode) ? DT_LNK : (S_ISDIR(own.st_mode) ? DT_DIR : DT_REG);
            }
        }
        if (type == DT_DIR) {
            entry.isDirectory = true;
        } else if (type == DT_LNK) {
            // Links count as what they point to.
            entry.isSymlink = true;
            struct stat st {};
            entry.isDirectory = ::fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

bool NameLess(const std::string& a, const std::string& b) {
    // std::string compares with char_traits<char>, which orders as unsigned char.
    return a < b;
}

void SortDirectoryEntriesByName(DirectoryListing& entries) {
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const DirectoryEntry& a, const DirectoryEntry& b) { return NameLess(a.name, b.name); });
}

void SortDirectoryEntries(DirectoryListing& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DirectoryEntry& a, const DirectoryEntry& b) {
                         if (a.isDirectory != b.isDirectory) {
                             return a.isDirectory;
                         }
                         return NameLess(a.name, b.name);
                     });
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    if (folder.back() == '/') {
        return folder + name;
    }
    std::string full;
    full.reserve(folder.size() + 1 + name.size());
    full += folder;
    full += '/';
    full += name;
    return full;
}

} // namespace playcore
