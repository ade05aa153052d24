/*
 * Turns SIGINT and SIGTERM into a flag that can be polled and a byte in a pipe that cuts a timed
 * wait short. InstallStopSignals has to run first, as it makes the pipe the handler and the wait
 * share. The byte is never read, so once a stop is requested it stays so.
 */
#include "StopSignals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace dupsweep::cli {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;
// Written by the handler to wake a wait; no other work is safe in a handler.
int g_wakePipe[2] = {-1, -1};

void OnStopSignal(int) {
    // The handler may interrupt code that is about to read errno.
    const int savedErrno = errno;
    g_stopRequested = 1;
    [[maybe_unused]] const auto written = write(g_wakePipe[1], "s", 1);
    errno = savedErrno;
}

} // namespace

void InstallStopSignals() {
    // Non-blocking, so a full pipe cannot hang the handler.
    if (pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot prepare for stop signals");
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM})
        sigaction(signal, &action, nullptr);
}

bool StopRequested() {
    return g_stopRequested != 0;
}

void WaitUnlessStopped(std::chrono::milliseconds duration) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + duration;
    while (!StopRequested()) {
        // Rounded up: 0.4 ms left polls for 1 ms instead of returning early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd wake{g_wakePipe[0], POLLIN, 0};
        // A signal landing after the loop's check still ends this poll, because its byte is
        // waiting. A wait beyond INT_MAX milliseconds takes several rounds.
        poll(&wake, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    }
}

} // namespace dupsweep::cli
