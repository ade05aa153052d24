#pragma once

#include <chrono>

namespace dupsweep::cli {

// SIGINT and SIGTERM ask the program to stop; they no longer end it at once,
// so that a deletion under way can finish.
void InstallStopSignals();
bool StopRequested();

// Returns after `duration`, or as soon as a stop is asked for.
void WaitUnlessStopped(std::chrono::milliseconds duration);

} // namespace dupsweep::cli
