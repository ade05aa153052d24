// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files of a real tree as a pass would list them, for the tests of what a
// deletion does with them.

#include "pass/DuplicateList.h"
#include "platform/FolderWalkers.h"

#include <string>

namespace dupsweep::test {

// A file's place below the given folder `root`, or with its own folder taken
// as the given one.
inline FilePlace PlaceOf(const std::string& path, const std::string& root = {}) {
    const std::string folder = FolderPart(path);
    const std::size_t rootLength = root.empty() ? folder.size() - 1 : root.size();
    return {static_cast<std::uint32_t>(rootLength), static_cast<std::uint32_t>(folder.size()),
            ChainWalker().List({folder, rootLength, {}}, "", {}).id};
}

inline FileStamp StampOf(const std::string& path) {
    return ChainWalker()
        .LookupFile(PlaceOf(path).FolderOf(path), PlaceOf(path).NameIn(path))
        .value();
}

// `path` listed against `retainedPath`, both as they are now.
inline ListedDuplicate Listed(const std::string& path, const std::string& retainedPath,
                              const std::string& root = {}) {
    return {path,
            StampOf(path),
            PlaceOf(path, root),
            retainedPath,
            StampOf(retainedPath),
            PlaceOf(retainedPath, root),
            {}};
}

} // namespace dupsweep::test
