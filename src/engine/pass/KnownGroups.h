// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/KnownContent.h"
#include "platform/FileStamp.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace dupsweep {

// The files of a pass, by whatever numbers its caller gives them, put in
// groups of one size each.
struct SizeGroups {
    std::span<const std::uint32_t> members; // group after group
    std::span<const std::uint32_t> ends;    // where each group's members end
    // A member's stamp as the scan found it, on its folder's device; none
    // where not known.
    std::function<std::optional<FileStamp>(std::uint32_t)> stampOf;
    // The file system of the files on a device, where the index may know
    // them; none otherwise. Asked once a device, with a member that lies on
    // it.
    std::function<std::optional<std::uint64_t>(std::uint32_t member, std::uint64_t device)>
        fileSystemOf;
};

// By group, whether the index decides it before anything is read: every
// member known as the scan found it, each beginning unlike every other
// (KnownToBeginUnlike). Nothing of such a group can be listed. The index is
// asked of a few thousand files at once, on up to `threads` threads.
std::vector<bool> GroupsKnownUnlike(const SizeGroups& groups, const KnownContent& known,
                                    unsigned threads);

} // namespace dupsweep
