// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace dupsweep {

// Asked between the steps of long work (the entries of a listing, the blocks
// of a read): true once the work should end. An empty one never stops.
//
// Threads: it may be asked from any thread, also from several at once.
using StopCheck = std::function<bool()>;

inline bool StopAsked(const StopCheck& stop) {
    return stop && stop();
}

} // namespace dupsweep
