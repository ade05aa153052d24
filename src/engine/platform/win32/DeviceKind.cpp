// SPDX-License-Identifier: GPL-3.0-or-later
// Windows does not say through a device number whether a disk rotates: files
// are read in list order there.
#include "platform/DeviceKind.h"

namespace dupsweep {

bool DeviceIsRotationalUnder(const std::string&, std::uint64_t) {
    return false;
}

bool DeviceIsRotational(std::uint64_t) {
    return false;
}

} // namespace dupsweep
