#include "tools/FileToolNames.h"

#include <cstdio>

namespace kestrel {

std::string SnapshotPath(const std::string& folder, const std::string& recordingName,
                         std::int32_t serial, std::int64_t frame) {
    if (frame < 0) {
        return folder;
    }
    std::string base = folder;
    std::string last;
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const std::size_t slash = trimmed.find_last_of('/');
    const std::string component = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (component.empty() || component == trimmed) {
        // The folder is a root: its whole path is its last component, and its
        // first character names the file ("/" itself cannot be part of a
        // name, so the root of the file system gives none).
        last = trimmed.substr(0, 1) == "/" ? "" : trimmed.substr(0, 1);
    } else {
        last = component;
        if (base.empty() || base.back() != '/') {
            base += '/';
        }
    }
    const std::size_t dot = recordingName.find('.');
    const std::string name = dot == std::string::npos ? "" : recordingName.substr(0, dot);
    char tail[64];
    std::snprintf(tail, sizeof tail, "-%03d_%06lld_M.jpg", static_cast<int>(serial),
                  static_cast<long long>(frame));
    return base + last + "-" + name + tail;
}

std::string RearSnapshotPath(const std::string& mainPath) {
    std::string rear = mainPath;
    if (rear.size() >= 5) {
        char& c = rear[rear.size() - 5];
        c = c == 'M' ? 'R' : c == 'R' ? 'M' : c;
    }
    return rear;
}

std::string UploadConvertedPath(const std::string& joinedMainPath) {
    const std::size_t slash = joinedMainPath.find_last_of('/');
    const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
    if (at >= joinedMainPath.size() || joinedMainPath[at] != 'J') {
        return {};
    }
    std::string out = joinedMainPath;
    out[at] = 'Y';
    return out;
}

} // namespace kestrel
