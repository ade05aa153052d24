// SPDX-License-Identifier: GPL-3.0-or-later
// What an open folder does the same way on every system.
#include "platform/FolderHandle.h"

namespace dupsweep {

FolderHandle FolderHandle::OpenGiven(const std::string& text, SystemError& error) {
    if (text.empty()) {
        error = {SystemError::Kind::NotAllowed, "an empty folder text names no folder"};
        return {};
    }
    return OpenAsWritten(text, error);
}

} // namespace dupsweep
