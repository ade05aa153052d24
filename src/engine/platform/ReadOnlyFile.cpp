// SPDX-License-Identifier: GPL-3.0-or-later
// How a read fails, alike on every system.
#include "platform/ReadOnlyFile.h"

#include <utility>

namespace dupsweep {

long long ReadOnlyFile::Fail(SystemError error) {
    m_error = std::move(error);
    if (m_report && m_error.kind != SystemError::Kind::Stopped)
        m_report(m_error);
    return -1;
}

bool ReadOnlyFile::FailedBeforeReading() {
    // Asked before the test fault, so a read that is stopped never consults m_fault.
    if (StopAsked(m_stop)) {
        Fail({SystemError::Kind::Stopped, "stopped"});
        return true;
    }
    if (m_fault) {
        if (auto error = m_fault(m_offset)) {
            Fail(std::move(*error));
            return true;
        }
    }
    return false;
}

long long ReadOnlyFile::Advance(std::size_t bytes) {
    m_offset += bytes;
    // A read of 0 bytes is a success that leaves the offset alone, and the tally hears nothing of
    // it.
    if (m_tally && bytes > 0)
        m_tally(bytes);
    return static_cast<long long>(bytes);
}

FileLocation GivenFile(const std::string& path) {
    // The opener holds its own copy of the path, so it may outlive the caller's string.
    return {path, [path](ReadOnlyFile& file) { return file.Open(path); }};
}

} // namespace dupsweep
