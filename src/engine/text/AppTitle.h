// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace dupsweep {

// The title the program shows in its taskbar entry and message boxes: the
// executable's file name without its folder, cut off at its first dot, with
// every letter after the first in lower case. Bytes that are not UTF-8 are
// kept as they are.
std::string AppTitle(std::string_view executablePath);

} // namespace dupsweep
