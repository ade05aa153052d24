// SPDX-License-Identifier: GPL-3.0-or-later
// Size groups a content index decides before anything is read.
#include "pass/KnownGroups.h"

#include <gtest/gtest.h>

using namespace dupsweep;

namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;
constexpr std::uint64_t kFileSystem = 7;
constexpr std::uint64_t kDevice = 9;
constexpr std::uint64_t kOtherDevice = 10; // of a file system the index does not know

// What a group's members are to the index.
enum class Kind {
    Unlike,       // every member known, each beginning unlike the rest
    OneUnknown,   // one member was never read
    TwoAlike,     // two members begin alike
    OneChanged,   // one member's change time is not the recorded one
    OneElsewhere, // one member lies on a device the index knows nothing of
    JustChanged,  // one member was read less than the trust margin after its change
};

struct Tree {
    std::vector<std::uint32_t> members;
    std::vector<std::uint32_t> ends;
    std::vector<FileStamp> stamps; // by member number
    std::vector<bool> expected;    // by group
};

// `groups` groups of `size` members each, of the kinds in turn.
Tree MakeTree(ContentIndex& index, std::uint32_t groups, std::uint32_t size) {
    const Kind kinds[] = {Kind::Unlike,     Kind::OneUnknown,   Kind::TwoAlike,
                          Kind::OneChanged, Kind::OneElsewhere, Kind::JustChanged};
    Tree tree;
    for (std::uint32_t group = 0; group < groups; ++group) {
        const Kind kind = kinds[group % std::size(kinds)];
        const std::uint64_t bytes = 100 + group; // one size a group
        for (std::uint32_t m = 0; m < size; ++m) {
            const auto number = static_cast<std::uint32_t>(tree.stamps.size());
            // Members of one group lie far apart, as sizes do on a disk.
            const std::uint64_t inode = 1 + std::uint64_t{m} * groups + group;
            FileStamp stamp{kDevice, inode, bytes, 10 * kSecondNs, 10 * kSecondNs, 0};
            IndexEntry entry{bytes,
                             stamp.mtimeNs,
                             stamp.ctimeNs,
                             20 * kSecondNs,
                             static_cast<std::uint32_t>(bytes),
                             ContentDigest{inode, group},
                             ContentDigest{inode, group}};
            const bool last = m + 1 == size;
            if (kind == Kind::TwoAlike && last) { // as the member before it
                entry.first = ContentDigest{inode - groups, group};
                entry.whole = entry.first;
            }
            if (kind == Kind::JustChanged && last)
                entry.readAtNs = stamp.ctimeNs + kSecondNs;
            if (!(kind == Kind::OneUnknown && last))
                index.Record({kFileSystem, kDevice, inode}, entry);
            if (kind == Kind::OneChanged && last)
                stamp.ctimeNs += 1;
            if (kind == Kind::OneElsewhere && last)
                stamp.device = kOtherDevice;
            tree.members.push_back(number);
            tree.stamps.push_back(stamp);
        }
        tree.ends.push_back(static_cast<std::uint32_t>(tree.members.size()));
        tree.expected.push_back(kind == Kind::Unlike);
    }
    index.EndPass(0);
    return tree;
}

std::vector<bool> Judge(const Tree& tree, ContentIndex& index, unsigned threads) {
    KnownContent known(index, 30 * kSecondNs);
    const SizeGroups groups{
        tree.members, tree.ends,
        [&](std::uint32_t n) -> std::optional<FileStamp> { return tree.stamps[n]; },
        [&](std::uint32_t, std::uint64_t device) -> std::optional<std::uint64_t> {
            if (device != kDevice)
                return std::nullopt;
            return kFileSystem;
        }};
    return GroupsKnownUnlike(groups, known, threads);
}

} // namespace

// Enough files for the work to be shared among threads, and few: whatever
// the threads, each group is decided only where every member is known and
// trusted as it is, each beginning unlike every other.
TEST(GroupsKnownUnlike, OnlyGroupsEveryMemberOfWhichTheIndexKnowsUnlikeTheRest) {
    for (const auto& [groups, size] : {std::pair{12u, 3u}, std::pair{6000u, 8u}}) {
        MemoryContentIndex index;
        const Tree tree = MakeTree(index, groups, size);
        for (const unsigned threads : {1u, 3u}) {
            EXPECT_EQ(Judge(tree, index, threads), tree.expected)
                << groups << " groups, " << threads << " threads";
        }
    }
}

// A group of one decides nothing, and neither does an index that holds nothing.
TEST(GroupsKnownUnlike, AloneOrUnknownDecidesNothing) {
    MemoryContentIndex index;
    const Tree tree = MakeTree(index, 1, 1);
    EXPECT_EQ(Judge(tree, index, 1), std::vector<bool>{false});
    MemoryContentIndex empty;
    empty.EndPass(0);
    const Tree unknown = MakeTree(index, 6, 2);
    EXPECT_EQ(Judge(unknown, empty, 1), std::vector<bool>(6, false));
}
