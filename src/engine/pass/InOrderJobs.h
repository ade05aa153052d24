// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <vector>

namespace dupsweep {

// Runs jobs 0, 1, 2 ... on worker threads ahead of the thread that takes their
// outcome, in that order: the content phase judges size groups this way while
// the calling thread looks up candidates and reports progress. At most
// `ahead` jobs beyond the last one taken are started, so the work done in
// advance stays bounded. Destroying it stops the workers after their current
// job and joins them.
//
// Threads: `job` runs on the workers, two jobs at once on two of them, and
// on the taker through RunOneHere; Take, IsDone, WaitDone and RunOneHere are
// called from the one thread that takes the jobs,
// which sees everything a job wrote once it has taken it.
class InOrderJobs {
  public:
    using Job = std::function<void(std::uint32_t job, std::stop_token stop)>;

    InOrderJobs(std::uint32_t jobCount, std::uint32_t ahead, unsigned workers, Job job);
    InOrderJobs(const InOrderJobs&) = delete;
    InOrderJobs& operator=(const InOrderJobs&) = delete;
    ~InOrderJobs();

    // Waits until `job` has run and lets the workers move past it; rethrows
    // what the job threw. Jobs are taken in order, each once.
    void Take(std::uint32_t job);
    // True when `job` has run, so that taking it will not wait.
    bool IsDone(std::uint32_t job);
    // Runs the next job no worker has started on the calling thread, where
    // the bound on jobs ahead allows it: the taker's wait put to work. True
    // when it ran one; what it threw is kept for its Take.
    bool RunOneHere();
    // Waits at most `timeout` for `job` to have run; true when it has.
    bool WaitDone(std::uint32_t job, std::chrono::milliseconds timeout);

  private:
    void Work(std::stop_token stop);
    // Runs the next job with the lock let go meanwhile, and marks it done.
    void RunNext(std::unique_lock<std::mutex>& lock, std::stop_token stop);

    const std::uint32_t m_jobCount;
    const std::uint32_t m_ahead;
    const Job m_job;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint32_t m_next = 0;  // the next job a worker starts
    std::uint32_t m_taken = 0; // jobs before this one were taken
    std::vector<bool> m_done;
    std::unordered_map<std::uint32_t, std::exception_ptr> m_failures;
    std::vector<std::jthread> m_workers; // last: they stop and join before the rest goes
};

} // namespace dupsweep
