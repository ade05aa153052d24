// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ContentIndex.h"

#include <cstddef>

namespace dupsweep {

// The XXH3-128 digest of `count` bytes (0 allowed): what the index keeps of
// a content. The texts the program shows keep their CRC-32.
ContentDigest DigestOf(const void* data, std::size_t count);

} // namespace dupsweep
