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
BOOL WINAPI OnConsoleEvent(DWORD event) {
    {
        const std::lock_guard lock(g_mutex);
        g_requested = true;
    }
    g_arrived.notify_all();
    // After the last three Windows ends the process as soon as the handler
    // returns, so this one waits: the program ends in order when main
    // returns, or when the system's few seconds of grace are up.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

} // namespace

// A window on Windows has no console: the session's end closes it.
int TerminationSignalPipe() {
    return -1;
}

bool DrainTerminationSignals(int) {
    return false;
}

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
