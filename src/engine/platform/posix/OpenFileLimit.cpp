// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OpenFileLimit.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace dupsweep {

namespace {

// More than any tree we hold handles on needs; also what an unlimited
// limit counts as.
constexpr rlim_t kEnough = rlim_t{1} << 20;

// The descriptors the table is grown to hold at once.
constexpr rlim_t kTableAtStart = rlim_t{1} << 16;

// Grows the process's table of descriptors while the process has one
// thread: growing it later, under the walkers' threads, waits each time the
// table doubles for every thread to let go of the old one (tens of
// milliseconds each on a busy machine, several times over as a deep
// folder's chain is opened). The table never shrinks; one that big costs a
// few hundred KiB of the kernel's memory.
void GrowDescriptorTable(rlim_t limit) {
    const rlim_t size = std::min(limit, kTableAtStart);
    for (const int standard : {0, 1, 2}) {
        const int high = fcntl(standard, F_DUPFD_CLOEXEC, static_cast<int>(size - 1));
        if (high >= 0) {
            close(high);
            return;
        }
    }
}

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
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur > 64)
        GrowDescriptorTable(limit.rlim_cur == RLIM_INFINITY ? kEnough : limit.rlim_cur);
}

} // namespace dupsweep
