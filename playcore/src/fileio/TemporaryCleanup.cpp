#include "playcore/TemporaryCleanup.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace playcore {

namespace {

constexpr int kSlots = 64;

enum SlotState : int { kFree = 0, kFilling = 1, kReady = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

// The one process-wide table (see the header: signal handlers are process
// state). Constant-initialised, so it exists before any writer runs.
Slot g_slots[kSlots];

extern "C" void OnTerminatingSignal(int signal) {
    const int saved = errno;
    RemoveRegisteredTemporaries();
    // SA_RESETHAND restored the default action: the raised signal ends the
    // process, at once or as soon as this handler returns.
    ::raise(signal);
    errno = saved;
}

} // namespace

void InstallTemporaryCleanup() {
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the program was started with ignored (nohup) stays ignored.
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(s, &action, nullptr);
    }
}

int RegisterTemporary(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (g_slots[i].state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].state.store(kReady);
            return i;
        }
    }
    return -1;
}

void UnregisterTemporary(int slot) {
    if (slot >= 0 && slot < kSlots) {
        g_slots[slot].state.store(kFree);
    }
}

void RemoveRegisteredTemporaries() {
    for (Slot& slot : g_slots) {
        if (slot.state.load() == kReady) {
            ::unlink(slot.path);
        }
    }
}

} // namespace playcore
