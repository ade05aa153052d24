// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace dupsweep {

// The limit on open files the process now has.
std::size_t OpenFileLimit();

// Raises the process's limit on open files as far as the system lets it, so
// that a pass can hold a handle on each folder of a large tree. Called once,
// by the program's entry point, before anything else runs; the engine only
// reads the limit.
void RaiseOpenFileLimit();

} // namespace dupsweep
