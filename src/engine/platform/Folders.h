// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dupsweep {

// A mounted volume as the folder chooser offers it.
struct MountedVolume {
    std::string mountPoint;
    std::string label; // volume label, else device name; empty when there is neither
};

// The process's current folder, full, without a trailing separator except at the root.
std::string CurrentFolder();

// Throws with a message naming the folder when it cannot be opened for listing.
void CheckFolderOpens(const std::string& folder);

// Creates the folder that `path` names up to its last "/", and every missing
// folder above it, private to the user as configuration folders are. A folder
// that cannot be made is left for the first write into it to report; the
// first one's reason is returned (empty when all of them are there), for a
// report that would otherwise only find the file missing.
std::string MakeFolderChain(const std::string& path);

// The volumes listed in a mount table (the text of /proc/self/mounts), in its
// order, each mount point once: file systems that hold files, not the
// kernel's own (proc, sysfs, cgroup, devpts ...) nor what is mounted in the
// system's folders (/proc, /sys, /dev, /run). `labelsByDevice` maps a device
// path to its volume label.
std::vector<MountedVolume> ParseMounts(std::string_view table,
                                       const std::map<std::string, std::string>& labelsByDevice);

// The volumes mounted now, labelled from /dev/disk/by-label.
std::vector<MountedVolume> MountedVolumes();

} // namespace dupsweep
