// Named temporary files that a terminating signal must not leave behind.
//
// Outputs are written to anonymous files where the file system has them
// (they vanish with the process whatever ends it); where it has not (FAT
// cards, or no /proc to link them from) the temporary has a name, and the
// writer registers it here. A program that wants those removed when SIGINT,
// SIGTERM or SIGHUP ends it calls InstallTemporaryCleanup() once at start.
//
// Signal dispositions are process state, so this list is too: a fixed table
// of slots, filled and emptied with atomics and read by the handler without
// locks or allocation (async-signal-safe). Nothing else in the core keeps
// process-wide state.
#pragma once

#include <string>

namespace playcore {

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove every
// registered file and then end the process by the same signal's default
// action. A program may later replace the handler of a signal it handles
// itself (the csv command cancels on SIGINT and SIGTERM).
void InstallTemporaryCleanup();

// Registers a path (absolute or relative to the working directory at the
// time of the signal); returns a slot for UnregisterTemporary, or -1 when
// every slot is taken or the path is too long (it is then not removed on a
// signal, as before).
int RegisterTemporary(const std::string& path);
void UnregisterTemporary(int slot);

// Removes every registered file; what the signal handler does. Safe inside
// a signal handler.
void RemoveRegisteredTemporaries();

} // namespace playcore
