// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Console.h"

#include <csignal>

namespace dupsweep {

bool WriteText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

void FailWritesToClosedPipes() {
    // With the signal ignored, writing to a closed pipe gives an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace dupsweep
