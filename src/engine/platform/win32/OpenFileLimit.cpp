// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OpenFileLimit.h"

namespace dupsweep {

// Windows has no small per-process limit on handles: this is about what a
// process may hold, far more than any tree needs.
std::size_t OpenFileLimit() {
    return std::size_t{1} << 24;
}

void RaiseOpenFileLimit() {}

} // namespace dupsweep
