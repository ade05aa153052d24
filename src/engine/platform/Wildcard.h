// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace dupsweep {

// File-name mask matching: "*" any run, "?" any one character, letter case
// ignored; "*.*" matches every name, also one without a dot; an empty mask
// matches nothing. Only the name is matched: a mask holding a separator
// matches no name.
bool MatchesMask(std::string_view name, std::string_view mask);

} // namespace dupsweep
