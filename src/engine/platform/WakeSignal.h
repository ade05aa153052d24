// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

namespace dupsweep {

// A descriptor that another thread makes readable, so that a wait for
// folder changes (FolderChanges::Wait) ends at once when its work is asked
// to stop, instead of when its timeout runs out.
//
// Threads: Raise from any thread; Descriptor and Clear on the waiting one.
class WakeSignal {
  public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // For Wait; -1 where there is none, and a waiter must look again soon.
    int Descriptor() const;
    void Raise();
    // Takes back every Raise so far: the next Wait waits again.
    void Clear();

  private:
    struct Ends;
    std::unique_ptr<Ends> m_ends;
};

} // namespace dupsweep
