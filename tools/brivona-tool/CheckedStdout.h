// Standard output that remembers why it failed. The commands print through
// stdio; a write refused by the system (a full disk, /dev/full, a closed
// pipe) would otherwise pass unnoticed and the command would exit 0 with its
// output lost.
#pragma once

// Routes stdout through a stream that records the first write error. Call
// once, before anything is printed.
void UseCheckedStdout();

// Flushes stdout; when anything printed could not be written, reports the
// system's reason on stderr and returns 1, else returns `status`.
int FinishStdout(int status);
