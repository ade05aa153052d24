#pragma once

namespace dupsweep {

// SIGTERM, SIGHUP and SIGINT become a byte on a pipe, so that the program can
// end in order from its event loop instead of inside a signal handler.
// Installs the handlers once and returns the pipe's read end (non-blocking).
int TerminationSignalPipe();

// Reads every waiting byte from the pipe; true when a signal had arrived.
bool DrainTerminationSignals(int readFd);

} // namespace dupsweep
