// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Owners.h"

#include <fstream>
#include <unistd.h>

namespace dupsweep {

std::optional<std::uint32_t> UnmappedOwner() {
    // The kernel's overflow user, 65534 unless an administrator changed it.
    std::uint32_t overflow = 65534;
    std::ifstream file("/proc/sys/kernel/overflowuid");
    std::uint32_t told = 0;
    if (file >> told)
        overflow = told;
    return overflow;
}

std::optional<std::uint32_t> RunningUser() {
    return static_cast<std::uint32_t>(geteuid());
}

} // namespace dupsweep
