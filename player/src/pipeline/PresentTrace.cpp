#include "PresentTrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace player {

namespace {

// Opened once, on the first picture; null when the trace is off or the file
// cannot be opened (a trace never stops playback).
std::FILE* TraceFile() {
    static std::FILE* file = [] {
        const char* path = std::getenv("BRIVONAS_PRESENT_TRACE");
        return path != nullptr && *path != '\0' ? std::fopen(path, "ae") : nullptr;
    }();
    return file;
}

} // namespace

void TracePresentedPicture(const void* engine, std::int64_t pictureTime) {
    std::FILE* file = TraceFile();
    if (file == nullptr) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(file, "%lld %p %lld\n",
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, engine,
                 static_cast<long long>(pictureTime));
    // Line by line: the process may be killed at the end of a measurement.
    std::fflush(file);
}

} // namespace player
