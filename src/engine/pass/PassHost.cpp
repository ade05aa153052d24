// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/PassHost.h"

#include <algorithm>

namespace dupsweep {

std::uint64_t PassAmount::BytesReached() const {
    return std::min(std::max(bytesDone, bytesRead), bytesTotal);
}

void ThrowIfStopped(const PassHost& host) {
    if (StopAsked(host.StopRequested))
        throw PassStopped{};
}

std::string FailureText(const ReadFailure& failure) {
    if (failure.replaced)
        return "folder " + failure.path + " is no longer the folder searched at the first pass";
    const char* what = failure.what == ReadFailure::What::Folder ? "folder" : "file";
    return std::string("cannot read ") + what + " " + failure.path + ": " + failure.reason;
}

void FailureLog::Add(ReadFailure::What what, std::string path, const SystemError& error) {
    std::lock_guard lock(m_mutex);
    const char tag = what == ReadFailure::What::Folder ? 'd' : 'f';
    if (!m_seen.insert(tag + path).second)
        return;
    // A walk knows the id of no folder it lists but a pinned given one: a
    // folder found replaced is one of those.
    const bool replaced =
        what == ReadFailure::What::Folder && error.kind == SystemError::Kind::Replaced;
    m_waiting.push_back({what, std::move(path), error.text, replaced});
    ++m_count;
    m_anyWaiting.store(true, std::memory_order_release);
}

void FailureLog::Deliver() {
    // Asked at every turn: most passes have nothing to say.
    if (!m_anyWaiting.load(std::memory_order_acquire))
        return;
    std::vector<ReadFailure> waiting;
    {
        std::lock_guard lock(m_mutex);
        waiting.swap(m_waiting);
        m_anyWaiting.store(false, std::memory_order_relaxed);
    }
    if (m_report) {
        for (const ReadFailure& failure : waiting)
            m_report(failure);
    }
}

std::size_t FailureLog::Count() {
    std::lock_guard lock(m_mutex);
    return m_count;
}

} // namespace dupsweep
