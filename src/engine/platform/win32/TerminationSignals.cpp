// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TerminationSignals.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <windows.h>

namespace dupsweep {

namespace {

std::atomic<bool> g_requested{false};
std::mutex g_mutex;
std::condition_variable g_arrived;

// Ctrl+C, Ctrl+Break, the console closed, the user logging off or Windows
// shutting down. Windows calls this on a thread of its own, where taking
// a lock is allowed.
BOOL WINAPI OnConsoleEvent(DWORD) {
    {
        const std::lock_guard lock(g_mutex);
        g_requested = true;
    }
    g_arrived.notify_all();
    return TRUE;
}

} // namespace

void CatchTerminationSignals() {
    static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    (void)installed;
}

bool TerminationRequested() {
    return g_requested;
}

void WaitUnlessTerminated(std::chrono::milliseconds duration) {
    std::unique_lock lock(g_mutex);
    g_arrived.wait_for(lock, duration, [] { return g_requested.load(); });
}

} // namespace dupsweep
