// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Trash.h"

namespace dupsweep {

// The Recycle Bin is not used yet: every copy is kept with this reason.
std::optional<Trash> Trash::For(const FolderHandle&, SystemError& error) {
    error = {SystemError::Kind::Unsupported, "the Recycle Bin is not used on Windows yet"};
    return std::nullopt;
}

bool Trash::Take(const FolderHandle&, const std::string&, const ReadOnlyFile&, const std::string&,
                 SystemError& error) const {
    error = {SystemError::Kind::Unsupported, "the Recycle Bin is not used on Windows yet"};
    return false;
}

} // namespace dupsweep
