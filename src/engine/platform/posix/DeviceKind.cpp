// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DeviceKind.h"

#include "platform/posix/OwnedFd.h"

#include <fcntl.h>
#include <mutex>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>

namespace dupsweep {

namespace {

// The first byte of a small file of the device tree; 0 when it cannot be read.
char FirstByteOf(const std::string& path) {
    const OwnedFd fd = OpenFd(AT_FDCWD, path.c_str(), O_RDONLY);
    char byte = 0;
    if (!fd.IsOpen() || read(fd.Get(), &byte, 1) != 1)
        return 0;
    return byte;
}

} // namespace

bool DeviceIsRotationalUnder(const std::string& sysRoot, std::uint64_t device) {
    const auto id = static_cast<dev_t>(device);
    const std::string block =
        sysRoot + "/dev/block/" + std::to_string(major(id)) + ":" + std::to_string(minor(id));
    // A whole disk has its queue; a partition's queue is its disk's, one up.
    for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
        const char flag = FirstByteOf(block + queue);
        if (flag != 0)
            return flag == '1';
    }
    return false;
}

bool DeviceIsRotational(std::uint64_t device) {
    static std::mutex mutex;
    static std::unordered_map<std::uint64_t, bool> known;
    std::lock_guard lock(mutex);
    const auto found = known.find(device);
    if (found != known.end())
        return found->second;
    const bool rotational = DeviceIsRotationalUnder("/sys", device);
    known.emplace(device, rotational);
    return rotational;
}

} // namespace dupsweep
