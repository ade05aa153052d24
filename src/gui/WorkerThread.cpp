// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkerThread.h"

#include <stdexcept>
#include <utility>

namespace dupsweep::gui {

// Runs jobs on one worker thread and brings their outcome back to the owner's thread. Run posts
// the job to m_context, whose thread is the worker; the job's end is recorded under m_mutex, then
// Follow is queued to the owner. Finish and the destructor wait on that record instead of the
// event loop. m_then and m_number belong to the owner's thread alone.
WorkerThread::WorkerThread(QObject* owner)
    : QObject(owner), m_context(std::make_unique<QObject>()) {
    m_thread.setObjectName(QStringLiteral("Worker"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

WorkerThread::~WorkerThread() {
    AwaitJob();
    m_then = nullptr;
    m_thread.quit();
    m_thread.wait();
    // Its thread has ended: deleting it from here is safe.
    m_context.reset();
}

void WorkerThread::Run(std::function<void()> job, Then then) {
    if (Busy())
        throw std::logic_error("a job was started while another ran");
    // Must not be empty: Busy tells a running job by it, and AwaitJob would not wait without it.
    m_then = std::move(then);
    const std::uint64_t number = ++m_number;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, number, job = std::move(job)] {
            std::exception_ptr failure;
            try {
                job();
            } catch (...) {
                failure = std::current_exception();
            }
            {
                // Failure and number change together, so a waiter that sees the number also finds
                // its failure.
                std::lock_guard lock(m_mutex);
                m_failure = failure;
                m_endedNumber = number;
            }
            m_ended.notify_all();
            QMetaObject::invokeMethod(
                this, [this, number] { Follow(number); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void WorkerThread::Finish() {
    if (!Busy())
        return;
    // Leaves the job's queued Follow behind; when it arrives, it finds nothing to do.
    AwaitJob();
    Follow(m_number);
}

void WorkerThread::AwaitJob() {
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] { return !Busy() || m_endedNumber == m_number; });
}

void WorkerThread::Follow(std::uint64_t number) {
    // The number matters when `then` started another job: after Finish handled job 1 and job 2
    // runs, the late call for 1 must not end 2.
    if (!Busy() || number != m_number)
        return; // Finish ran it already
    std::exception_ptr failure;
    {
        std::lock_guard lock(m_mutex);
        failure = std::exchange(m_failure, nullptr);
    }
    // Busy no more before it runs: what follows may start the next job.
    Then then = std::exchange(m_then, nullptr);
    then(failure);
}

} // namespace dupsweep::gui
