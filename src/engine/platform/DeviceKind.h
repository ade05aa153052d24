// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace dupsweep {

// True when the system says the block device `device` (a stat's st_dev) is
// a rotating disk, whose head reads best moving one way across it. A device
// the system says nothing of (a network share, a file system in memory) is
// taken as not rotating. The answer for each device is asked once and kept.
//
// Threads: may be called from any thread.
bool DeviceIsRotational(std::uint64_t device);

// The same question asked of the system's device tree under `sysRoot`
// ("/sys" on a running system), without keeping the answer.
bool DeviceIsRotationalUnder(const std::string& sysRoot, std::uint64_t device);

} // namespace dupsweep
