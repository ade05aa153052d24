// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Folders.h"
#include "platform/FolderText.h"

#include "platform/posix/OwnedDir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dupsweep {

namespace {

// Mount tables write a blank, tab, newline and backslash in a field as "\ooo".
std::string UnescapeOctal(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The backslash and its three digits must all fit in the field, so "My\040Disk" becomes
        // "My Disk", while a backslash without three octal digits after it is copied as it stands.
        if (field[i] == '\\' && i + 4 <= field.size() &&
            field.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
            out += static_cast<char>(std::stoi(std::string(field.substr(i + 1, 3)), nullptr, 8));
            // The loop's own step passes the fourth character.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Udev writes unsafe characters of a label as "\xHH" in its link name.
std::string UnescapeHex(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 4 <= name.size() && name[i + 1] == 'x' &&
            name.substr(i + 2, 2).find_first_not_of("0123456789abcdefABCDEF") ==
                std::string_view::npos) {
            out += static_cast<char>(std::stoi(std::string(name.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Follows links to the path they end at. A path that cannot be resolved comes back unchanged, so
// callers have something to look up or store either way.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Entries in this folder are links named after labels, so each is resolved and the device it leads
// to becomes the key. The map is empty when the folder cannot be opened, and volumes then go
// without these labels.
std::map<std::string, std::string> LabelsByDevice() {
    std::map<std::string, std::string> labels;
    const std::string folder = "/dev/disk/by-label/";
    const OwnedDir dir(folder);
    if (!dir.IsOpen())
        return labels;
    while (const dirent* ent = readdir(dir.Get())) {
        const std::string_view name = ent->d_name;
        if (name != "." && name != "..")
            labels[RealPath(folder + ent->d_name)] = UnescapeHex(name);
    }
    return labels;
}

} // namespace

std::string CurrentFolder() {
    std::string buffer(PATH_MAX, '\0');
    while (!getcwd(buffer.data(), buffer.size())) {
        // ERANGE means only that the buffer is too short, so it is doubled and tried again; other
        // errors end the loop by throwing.
        if (errno != ERANGE)
            throw std::runtime_error(std::string("Cannot read the current folder: ") +
                                     std::strerror(errno));
        buffer.resize(buffer.size() * 2);
    }
    // Cuts the string at the terminator getcwd wrote, dropping the unused zero bytes after it.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

void CheckFolderOpens(const std::string& folder) {
    // When opening failed the temporary holds nothing, so its destructor makes no call that could
    // change errno before the message reads it.
    if (!OwnedDir(folder).IsOpen())
        throw std::runtime_error("Cannot open folder " + folder + ": " + std::strerror(errno));
}

// Makes each folder that has a slash after it: "/a/b/c" makes "/a" and "/a/b" but not "c". The
// search starts at 1 to pass over a leading slash. A failure does not stop the loop, and the first
// reason is the one returned; empty means no mkdir failed other than with EEXIST.
std::string MakeFolderChain(const std::string& path) {
    std::string reason;
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST && reason.empty())
            reason = std::strerror(errno);
    }
    return reason;
}

namespace {

// File systems of the kernel's own, which hold no user's files.
bool IsKernelFileSystem(std::string_view type) {
    static constexpr std::string_view kTypes[] = {
        "proc",       "sysfs",      "cgroup",    "cgroup2",   "devpts",      "mqueue",
        "tracefs",    "securityfs", "pstore",    "bpf",       "debugfs",     "configfs",
        "fusectl",    "autofs",     "devtmpfs",  "hugetlbfs", "binfmt_misc", "efivarfs",
        "rpc_pipefs", "nsfs",       "selinuxfs", "nfsd",      "ramfs"};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// The system's own folders, whatever is mounted there.
bool InSystemFolders(std::string_view mountPoint) {
    for (std::string_view system : {"/proc", "/sys", "/dev", "/run"}) {
        // The slash test keeps "/device" from counting as inside "/dev". Indexing is in range
        // because a longer prefix match has already ruled out equality.
        if (mountPoint == system ||
            (mountPoint.starts_with(system) && mountPoint[system.size()] == '/'))
            return true;
    }
    return false;
}

} // namespace

std::vector<MountedVolume> ParseMounts(std::string_view table,
                                       const std::map<std::string, std::string>& labelsByDevice) {
    std::vector<MountedVolume> volumes;
    std::istringstream lines{std::string(table)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type))
            continue;
        // Unescaped only after the line was split at blanks, since a decoded blank would have cut
        // the mount point in two.
        MountedVolume volume{UnescapeOctal(mountPoint), {}};
        if (IsKernelFileSystem(type) || InSystemFolders(volume.mountPoint) ||
            std::any_of(volumes.begin(), volumes.end(), [&](const MountedVolume& listed) {
                // The first line for a mount point wins; later ones are dropped.
                return listed.mountPoint == volume.mountPoint;
            }))
            continue;
        device = UnescapeOctal(device);
        // A known label comes first, then the device path for anything under "/dev/". Other
        // sources, such as "tmpfs", leave the label empty.
        if (const auto label = labelsByDevice.find(device); label != labelsByDevice.end())
            volume.label = label->second;
        else if (device.starts_with("/dev/"))
            volume.label = device;
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

std::vector<MountedVolume> MountedVolumes() {
    std::ifstream file("/proc/self/mounts");
    std::ostringstream table;
    table << file.rdbuf();
    const auto labels = LabelsByDevice();
    auto volumes = ParseMounts(table.str(), labels);
    // A device listed through a link (/dev/disk/by-uuid/...) gets its label too.
    for (auto& volume : volumes) {
        // A label still starting with "/dev/" is the fallback ParseMounts put there, so it is
        // resolved and looked up again; without a match the path stays as the label.
        if (volume.label.starts_with("/dev/")) {
            if (const auto label = labels.find(RealPath(volume.label)); label != labels.end())
                volume.label = label->second;
        }
    }
    return volumes;
}

// Gives 1 for "/home" and 0 for "home" or an empty text.
std::size_t RootLength(const std::string& text) {
    return !text.empty() && text.front() == '/' ? 1 : 0;
}

std::string DefaultRoot() {
    return "/";
}

} // namespace dupsweep
