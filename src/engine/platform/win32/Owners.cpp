// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Owners.h"

namespace dupsweep {

// A file's owner on Windows is a security identifier, not a number: every
// file counts as the same owner's.
std::optional<std::uint32_t> UnmappedOwner() {
    return std::nullopt;
}

std::optional<std::uint32_t> RunningUser() {
    return std::nullopt;
}

} // namespace dupsweep
