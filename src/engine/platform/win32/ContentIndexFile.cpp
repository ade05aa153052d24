// SPDX-License-Identifier: GPL-3.0-or-later
// Debian offers no SQLite for mingw: on Windows the index lives as long as
// the run, across the passes of watch.
#include "platform/ContentIndex.h"

namespace dupsweep {

std::unique_ptr<ContentIndex> OpenContentIndex(const std::string&, const IndexReport&,
                                               std::chrono::milliseconds, IndexPasses) {
    return std::make_unique<MemoryContentIndex>();
}

std::string_view DefaultIndexPlace() {
    return "memory, for the run: Windows keeps no FILE";
}

std::string DefaultIndexPath(const std::string&) {
    return {};
}

} // namespace dupsweep
