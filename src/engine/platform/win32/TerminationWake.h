// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the Win32 layer only: waits that end when the console asks the
// program to end.

#include <cstdint>

namespace dupsweep {

// The key of the packet posted to a registered completion port once Ctrl+C,
// Ctrl+Break or the console's closing asks the program to end; no handle
// is ever associated with it.
inline constexpr std::uintptr_t kTerminationKey = ~std::uintptr_t{0};

// From now on, and at once if the request came already, a termination
// request posts kTerminationKey to `port`. Forget before closing the port.
void WakeOnTermination(void* port);
void ForgetWakeOnTermination(void* port);

} // namespace dupsweep
