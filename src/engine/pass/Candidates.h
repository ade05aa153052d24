// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/PathTable.h"
#include "platform/FileStamp.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dupsweep {

// A file's stamp as its listing found it, where the listing told one and the
// file lies on its folder's device (which completes the stamp); else not
// `known`. 32 bytes: one is kept for each file of a pass whose index may
// know any.
struct ScannedStamp {
    std::uint64_t inode = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::uint32_t owner = 0;
    bool known = false;

    // The whole stamp of a file of `size` bytes in a folder on `device`.
    std::optional<FileStamp> On(std::uint64_t device, std::uint64_t size) const {
        if (!known)
            return std::nullopt;
        return FileStamp{device, inode, size, mtimeNs, ctimeNs, owner};
    }
};

// The candidates of a pass: their paths, held compactly, and the size the
// scan found for each; `order` gives the table number of each position of
// the list. Positions are what the content phase calls candidates by. The
// table is shared with the list of duplicates, which names files by their
// numbers in it.
struct Candidates {
    std::shared_ptr<PathTable> table = std::make_shared<PathTable>();
    std::vector<std::uint64_t> sizes; // by table number
    std::vector<std::uint32_t> order;
    // By table number, the inodes of files to be read in inode order (0 for
    // others); empty when there are none.
    std::vector<std::uint64_t> inodes;
    // By table number, each file's stamp as the scan found it, where the pass
    // keeps them (for its index); empty otherwise.
    std::vector<ScannedStamp> stamps;
    // By table number, whether the candidate's size group is one the index
    // decided before anything was read (GroupsKnownUnlike); empty where none
    // is kept. Such groups are left out of the candidates altogether where
    // nobody sees their turns: `decidedKnown` counts their files.
    std::vector<bool> knownUnlike;
    std::size_t decidedKnown = 0;

    std::size_t Count() const { return order.size(); }
    std::string PathAt(std::size_t position) const { return table->Path(order[position]); }
    std::uint64_t SizeAt(std::size_t position) const { return sizes[order[position]]; }
    std::uint32_t FolderAt(std::size_t position) const { return table->FolderOf(order[position]); }
    std::string_view NameAt(std::size_t position) const { return table->Name(order[position]); }
    std::uint32_t NumberAt(std::size_t position) const { return order[position]; }
    std::uint64_t InodeAt(std::size_t position) const {
        return inodes.empty() ? 0 : inodes[order[position]];
    }
    // The whole stamp the scan found, on `folderDevice`, the device of the
    // candidate's folder; none where not kept or not known.
    std::optional<FileStamp> ScannedStampAt(std::size_t position,
                                            std::uint64_t folderDevice) const {
        if (stamps.empty())
            return std::nullopt;
        return stamps[order[position]].On(folderDevice, SizeAt(position));
    }
};

} // namespace dupsweep
