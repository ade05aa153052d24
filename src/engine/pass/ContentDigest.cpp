// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/ContentDigest.h"

#include <xxhash.h>

namespace dupsweep {

// Hashes the buffer in one unseeded call, low half first; changing either would mismatch digests
// already kept.
ContentDigest DigestOf(const void* data, std::size_t count) {
    const XXH128_hash_t digest = XXH3_128bits(data, count);
    return {digest.low64, digest.high64};
}

} // namespace dupsweep
