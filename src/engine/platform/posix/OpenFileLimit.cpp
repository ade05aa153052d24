// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OpenFileLimit.h"

#include <algorithm>
#include <sys/resource.h>

namespace dupsweep {

namespace {

// More than any tree we hold handles on needs; also what an unlimited
// limit counts as.
constexpr rlim_t kEnough = rlim_t{1} << 20;

} // namespace

std::size_t OpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    return static_cast<std::size_t>(limit.rlim_cur == RLIM_INFINITY ? kEnough : limit.rlim_cur);
}

void RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = std::min(limit.rlim_max, kEnough);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit); // left as it was when the system says no
    }
}

} // namespace dupsweep
