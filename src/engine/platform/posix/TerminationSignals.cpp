// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TerminationSignals.h"

#include "platform/posix/OwnedFd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace dupsweep {

namespace {

// Lock-free, so safe in a handler, and read from helper threads.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The handler's end of the pipe, set once by InstallPipe.
int g_writeFd = -1;

// Runs between any two instructions of a thread, so it only stores a lock-free flag and calls
// write, which is allowed in a handler. errno is put back because the interrupted code may be
// about to read it.
extern "C" void OnTerminationSignal(int signal) {
    const int savedErrno = errno;
    g_requested.store(true, std::memory_order_relaxed);
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto written = write(g_writeFd, &byte, 1);
    errno = savedErrno;
}

int InstallPipe() {
    int fds[2];
    if (!OpenPipe(fds, O_NONBLOCK))
        throw std::runtime_error(std::string("Cannot create the signal pipe: ") +
                                 std::strerror(errno));
    // Set before the handlers are installed, as a signal may arrive right after the first
    // sigaction.
    g_writeFd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
    return fds[0];
}

} // namespace

int TerminationSignalPipe() {
    // Installed on the first call only, even with several threads; if InstallPipe throws, the next
    // call tries again.
    static const int readFd = InstallPipe();
    return readFd;
}

bool DrainTerminationSignals(int readFd) {
    // Cleared first: a signal that comes meanwhile leaves its byte for the next call.
    g_requested.store(false, std::memory_order_relaxed);
    bool any = false;
    char buffer[64];
    while (read(readFd, buffer, sizeof buffer) > 0)
        any = true;
    return any;
}

void CatchTerminationSignals() {
    TerminationSignalPipe();
}

bool TerminationRequested() {
    return g_requested.load(std::memory_order_relaxed);
}

void WaitUnlessTerminated(std::chrono::milliseconds duration) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + duration;
    pollfd wake{TerminationSignalPipe(), POLLIN, 0};
    while (!TerminationRequested()) {
        // Rounded up: 0.4 ms left becomes 1, where rounding down would give 0 and end the wait
        // early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        // The result is not needed: after a wake, a timeout or an interruption the loop looks at
        // the flag and the deadline again. The byte stays in the pipe for DrainTerminationSignals.
        poll(&wake, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    }
}

} // namespace dupsweep
