// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/SecondsText.h"

namespace dupsweep {

std::string SecondsText(std::chrono::milliseconds time) {
    // Adding 50 before the division rounds to the nearest tenth: 1950 ms gives "2.0".
    const long long tenths = (time.count() + 50) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

} // namespace dupsweep
