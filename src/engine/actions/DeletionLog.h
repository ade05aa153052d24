// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "actions/ListActions.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace dupsweep {

// The record of what the window deleted, beside its settings: one line per
// file removed, appended as it goes.
class DeletionLog {
  public:
    // Past `rotateAt` bytes the log becomes PATH.1 (one old log kept) and a
    // new one begins.
    explicit DeletionLog(std::string path, std::uint64_t rotateAt = 10 << 20);

    // Appends the line of a deleted file; a kept one is not logged. Throws
    // TextFileError when the log cannot be written.
    void Record(const DeletionOutcome& outcome) const;

    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
    std::uint64_t m_rotateAt;
};

// Local time, the deleted path, the copy it duplicated and what was done
// ("deleted", "trashed", "linked", "cloned"), tab-separated and ended by a
// line break. Names are escaped as on a terminal, so no name can
// break a line or forge a field.
std::string DeletionLogLine(std::time_t when, const DeletionOutcome& outcome);

} // namespace dupsweep
