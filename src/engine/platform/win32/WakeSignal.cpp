// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WakeSignal.h"

namespace dupsweep {

// No descriptor to hand a wait here: its waiter looks again soon instead.
struct WakeSignal::Ends {};

WakeSignal::WakeSignal() : m_ends(std::make_unique<Ends>()) {}

WakeSignal::~WakeSignal() = default;

int WakeSignal::Descriptor() const {
    return -1;
}

void WakeSignal::Raise() {}

void WakeSignal::Clear() {}

} // namespace dupsweep
