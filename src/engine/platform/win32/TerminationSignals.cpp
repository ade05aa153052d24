// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TerminationSignals.h"

#include "platform/win32/TerminationWake.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>
#include <windows.h>

namespace dupsweep {

namespace {

std::atomic<bool> g_requested{false};
std::mutex g_mutex;
std::condition_variable g_arrived;
std::vector<void*> g_ports; // under g_mutex

void PostTermination(void* port) {
    PostQueuedCompletionStatus(port, 0, kTerminationKey, nullptr);
}

// Ctrl+C, Ctrl+Break, the console closed, the user logging off or Windows
// shutting down. Windows calls this on a thread of its own, where taking
// a lock is allowed.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    {
        const std::lock_guard lock(g_mutex);
        g_requested = true;
        for (void* port : g_ports)
            PostTermination(port);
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

void WakeOnTermination(void* port) {
    const std::lock_guard lock(g_mutex);
    g_ports.push_back(port);
    if (g_requested)
        PostTermination(port);
}

void ForgetWakeOnTermination(void* port) {
    const std::lock_guard lock(g_mutex);
    g_ports.erase(std::remove(g_ports.begin(), g_ports.end(), port), g_ports.end());
}

bool TerminationRequested() {
    return g_requested;
}

void WaitUnlessTerminated(std::chrono::milliseconds duration) {
    std::unique_lock lock(g_mutex);
    g_arrived.wait_for(lock, duration, [] { return g_requested.load(); });
}

} // namespace dupsweep
