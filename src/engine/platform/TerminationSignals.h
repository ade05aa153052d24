// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

namespace dupsweep {

// SIGTERM, SIGHUP and SIGINT ask the program to end in order instead of
// ending it at once, so that a deletion under way can finish: each one sets a
// flag and becomes a byte on a pipe, as no other work is safe in a handler.

// Installs the handlers once and returns the pipe's read end (non-blocking),
// for an event loop to watch; -1 where a window learns of the end of the
// session only as its closing (Windows), and there is nothing to watch.
int TerminationSignalPipe();

// Reads every waiting byte from the pipe; true when a signal had arrived.
// The event loop has then taken the request: TerminationRequested is false
// again until the next signal.
bool DrainTerminationSignals(int readFd);

// For a program without an event loop: installs the handlers once.
void CatchTerminationSignals();
// True once a termination signal has arrived since the handlers were installed.
// Threads: any thread.
bool TerminationRequested();
// Returns after `duration`, or as soon as a termination signal arrives.
void WaitUnlessTerminated(std::chrono::milliseconds duration);

} // namespace dupsweep
