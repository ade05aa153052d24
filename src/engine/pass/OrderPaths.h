// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"
#include "platform/RealFolderPath.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dupsweep {

// The paths a pass puts its files in order by, and so picks the kept copy of
// each group by: the real path of the file's given folder, then the names
// below it. Runs that spell a folder differently ("T" or "/srv/T", "T/.",
// "T//", a link to it) keep the same copy; the paths they show keep each
// run's own spelling.
class OrderPaths {
  public:
    // The real path of a given folder's text, when it still leads to folder
    // `id`; empty when that cannot be told.
    using ResolveFn = std::function<std::string(const std::string& text, const FolderId& id)>;

    // Each given folder's text among `folders` (which a walk recorded, each
    // after its parent) is resolved once, at the first of its records whose
    // folder is known; a text that cannot be resolved is ordered as it is
    // written. `folders` must outlive this.
    explicit OrderPaths(const std::vector<FolderRecord>& folders,
                        const ResolveFn& resolve = RealFolderPath);

    // The path that file `name` of folder number `folder` is ordered by.
    std::string Path(std::uint32_t folder, std::string_view name) const;

  private:
    const std::vector<FolderRecord>& m_folders;
    std::vector<std::uint32_t> m_rootOf; // by folder: its given folder's entry in m_roots
    std::vector<std::string> m_roots;    // without a separator at the end
};

} // namespace dupsweep
