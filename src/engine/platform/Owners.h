// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace dupsweep {

// The owner number the system shows for a file whose real owner it cannot
// map into this process's view of users (a user namespace shows other users'
// files so); none where files carry no owner number.
std::optional<std::uint32_t> UnmappedOwner();

// The owner number of the files this process makes; none where files carry
// no owner number.
std::optional<std::uint32_t> RunningUser();

} // namespace dupsweep
