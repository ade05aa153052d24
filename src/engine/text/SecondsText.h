// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

namespace dupsweep {

// Seconds to the tenth, as a person reads a short wait: "2.0".
std::string SecondsText(std::chrono::milliseconds time);

} // namespace dupsweep
