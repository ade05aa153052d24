// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/DeletionLog.h"

#include "platform/TextFile.h"
#include "text/SecondsText.h"
#include "text/TerminalText.h"

namespace dupsweep {

// Turns each completed deletion into one tab-separated line and appends it to the log file. Record
// skips the outcomes of kept files and hands the rotation limit to AppendToFile.
DeletionLog::DeletionLog(std::string path, std::uint64_t rotateAt)
    : m_path(std::move(path)), m_rotateAt(rotateAt) {}

void DeletionLog::Record(const DeletionOutcome& outcome) const {
    if (outcome.deleted)
        AppendToFile(m_path, DeletionLogLine(std::time(nullptr), outcome), m_rotateAt);
}

std::string DeletionLogLine(std::time_t when, const DeletionOutcome& outcome) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string line = std::string(stamp) + '\t' + EscapeForTerminal(outcome.path) + '\t' +
                       EscapeForTerminal(outcome.retainedPath) + '\t' +
                       std::string(ActionDone(outcome.action));
    // This fifth field is present only when sinceLastChange is set, so a reader of the log must
    // accept lines of four fields and of five.
    if (outcome.sinceLastChange)
        line +=
            "\ton arrival, " + SecondsText(*outcome.sinceLastChange) + " s after its last change";
    return line + '\n';
}

} // namespace dupsweep
