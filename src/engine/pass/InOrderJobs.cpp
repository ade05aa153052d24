// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/InOrderJobs.h"

#include "pass/ReadBuffer.h"

namespace dupsweep {

InOrderJobs::InOrderJobs(std::uint32_t jobCount, std::uint32_t ahead, unsigned workers, Job job)
    : m_jobCount(jobCount), m_ahead(ahead), m_job(std::move(job)), m_done(jobCount, false) {
    for (unsigned w = 0; w < workers && w < jobCount; ++w)
        m_workers.emplace_back([this](std::stop_token stop) { Work(stop); });
}

// The stop is asked under the lock, so a worker between its check and its
// wait cannot miss it. (Not the wait that takes a stop token: on the Windows
// runtime, unregistering its callback can hang for good when a stop comes at
// the moment it wakes.)
InOrderJobs::~InOrderJobs() {
    {
        const std::lock_guard lock(m_mutex);
        for (std::jthread& worker : m_workers)
            worker.request_stop();
    }
    m_changed.notify_all();
    m_workers.clear();
}

void InOrderJobs::Take(std::uint32_t job) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_done[job]; });
    m_taken = job + 1;
    m_changed.notify_all();
    const auto failed = m_failures.find(job);
    if (failed == m_failures.end())
        return;
    const std::exception_ptr failure = failed->second;
    m_failures.erase(failed);
    std::rethrow_exception(failure);
}

bool InOrderJobs::IsDone(std::uint32_t job) {
    std::lock_guard lock(m_mutex);
    return m_done[job];
}

bool InOrderJobs::RunOneHere() {
    std::unique_lock lock(m_mutex);
    if (m_next >= m_jobCount || m_next >= m_taken + m_ahead)
        return false;
    RunNext(lock, std::stop_token{});
    return true;
}

void InOrderJobs::RunNext(std::unique_lock<std::mutex>& lock, std::stop_token stop) {
    const std::uint32_t job = m_next++;
    lock.unlock();
    std::exception_ptr failure;
    try {
        m_job(job, stop);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    if (failure)
        m_failures.emplace(job, failure);
    m_done[job] = true;
    m_changed.notify_all();
}

bool InOrderJobs::WaitDone(std::uint32_t job, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return static_cast<bool>(m_done[job]); });
}

void InOrderJobs::Work(std::stop_token stop) {
    const ReadSpace space; // the reads of this worker's jobs, gone with it
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Another worker may take the last job while this one waits.
        m_changed.wait(lock, [&] {
            return stop.stop_requested() || m_next >= m_jobCount || m_next < m_taken + m_ahead;
        });
        if (stop.stop_requested() || m_next >= m_jobCount)
            return;
        RunNext(lock, stop);
    }
}

} // namespace dupsweep
