// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace dupsweep::gui {

// The thread a window runs its long jobs on (a pass, a deletion), one at a
// time, so that no box, dialog or menu of the window's can hold them.
//
// Threads: Run, Busy and Finish are called on the owner's thread; a job runs
// on the worker thread, and what follows it (`then`) on the owner's thread
// again, as a call queued behind everything the job posted there.
class WorkerThread : public QObject {
    Q_OBJECT

  public:
    // Told the failure that left the job, if one did.
    using Then = std::function<void(std::exception_ptr failure)>;

    explicit WorkerThread(QObject* owner);
    // Waits for the job under way; what would follow it is dropped.
    ~WorkerThread() override;

    // Starts `job`; a second while one runs is a fault of the caller's.
    void Run(std::function<void()> job, Then then);
    bool Busy() const { return m_then != nullptr; }
    // Waits for the job under way and runs what follows it now, not when
    // the event loop would: for the end of the program.
    void Finish();

  private:
    // What follows job `number`, unless Finish ran it already.
    void Follow(std::uint64_t number);
    void AwaitJob();

    QThread m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread: jobs are posted to it
    Then m_then;
    std::uint64_t m_number = 0; // of the last job started
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::uint64_t m_endedNumber = 0; // of the last job ended, under m_mutex
    std::exception_ptr m_failure;    // the last job's, under m_mutex
};

} // namespace dupsweep::gui
