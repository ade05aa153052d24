// SPDX-License-Identifier: GPL-3.0-or-later
#include "TempTree.h"
#include "pass/DuplicateList.h"
#include "pass/PassTexts.h"
#include "pass/SearchPass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace dupsweep;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;

namespace {

// Stands for the unmapped owner in the made-up lists, and is the owner given to a real file in the
// last test.
constexpr std::uint32_t kUnmapped = 65534;

// A file of the list by its name and owner; every file is 10 bytes long.
struct Owned {
    std::string name;
    std::uint32_t owner;
};

// The size is the same for every file, which is why the expected bytes are 10 times the count. The
// inode is the caller's choice and tells the stamps apart.
FileStamp StampOf(const Owned& file, std::uint64_t inode) {
    FileStamp stamp;
    stamp.device = 1;
    stamp.inode = inode;
    stamp.size = 10;
    stamp.owner = file.owner;
    return stamp;
}

// The list of one pass: each entry listed against the retained file of its
// class, in list order.
DuplicateList ListOf(const std::vector<std::pair<Owned, Owned>>& listedAgainst) {
    DuplicateList list;
    // Entries are numbered from 1 in list order while the retained files all get 0, so a stamp
    // found later tells which entry it came from.
    std::uint64_t inode = 1;
    for (const auto& [file, retained] : listedAgainst) {
        ListedDuplicate entry;
        entry.path = "/d/" + file.name;
        entry.stamp = StampOf(file, inode++);
        entry.retainedPath = "/d/" + retained.name;
        entry.retainedStamp = StampOf(retained, 0);
        list.push_back(entry);
    }
    return list;
}

// Each entry as "listed<kept".
std::vector<std::string> Pairs(const DuplicateList& list) {
    std::vector<std::string> pairs;
    // substr(3) cuts off the "/d/" that ListOf puts before each name: "/d/c" against "/d/b"
    // becomes "c<b".
    for (const ListedDuplicate& entry : list)
        pairs.push_back(entry.path.substr(3) + "<" + entry.retainedPath.substr(3));
    return pairs;
}

} // namespace

TEST(OwnerRule, EachOwnerKeepsItsFirstCopyAndTheUnmappedOwnerIsNeverListed) {
    const Owned r0{"r", 0}, r1000{"r", 1000}, rUnmapped{"r", kUnmapped};
    struct Case {
        const char* what;
        std::vector<std::pair<Owned, Owned>> list;
        std::vector<std::string> left;
        // How many entries leave the list, whether kept as an owner's first copy or passed over as
        // the unmapped owner's.
        std::size_t unlisted;
    };
    // In the second case b is the first copy of owner 1000 and leaves the list, c then goes
    // against b, and a and d stay against r, whose owner 0 they share. In the last case r is the
    // unmapped owner's, so it cannot stand for owner 0: a is dropped, b becomes the kept copy and
    // c goes against it, which makes 2 unlisted and 20 bytes.
    const std::vector<Case> cases = {
        {"one owner: nothing changes", {{{"a", 0}, r0}, {{"b", 0}, r0}}, {"a<r", "b<r"}, 0},
        {"another owner's first copy is kept, its later ones go against it",
         {{{"a", 0}, r0}, {{"b", 1000}, r0}, {{"c", 1000}, r0}, {{"d", 0}, r0}},
         {"a<r", "c<b", "d<r"},
         1},
        {"the unmapped owner's files are never listed",
         {{{"a", kUnmapped}, r1000}, {{"b", 1000}, r1000}},
         {"b<r"},
         1},
        {"a kept file of the unmapped owner keeps none of its kind listed",
         {{{"a", kUnmapped}, rUnmapped}, {{"b", 0}, rUnmapped}, {{"c", 0}, rUnmapped}},
         {"c<b"},
         2},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, because KeepOnePerOwner changes the list it is called on.
        DuplicateList list = ListOf(c.list);
        const OwnerSplit split = list.KeepOnePerOwner(kUnmapped);
        EXPECT_EQ(Pairs(list), c.left) << c.what;
        EXPECT_EQ(split.count, c.unlisted) << c.what;
        EXPECT_EQ(split.bytes, 10 * c.unlisted) << c.what;
    }
}

TEST(OwnerRule, ClassesInterleavedInTheListAreSplitEachOnItsOwn) {
    // Against r1 (owner 0), a is the first of owner 1 and is kept, while b stays. Against r2
    // (owner 1), c stays, d is the first of owner 0 and is kept, and e goes against d. So a and d
    // leave, and the rest keep their order.
    DuplicateList list = ListOf({{{"a", 1}, {"r1", 0}},
                                 {{"c", 1}, {"r2", 1}},
                                 {{"b", 0}, {"r1", 0}},
                                 {{"d", 0}, {"r2", 1}},
                                 {{"e", 0}, {"r2", 1}}});
    // With nullopt no owner counts as unmapped.
    EXPECT_EQ(list.KeepOnePerOwner(std::nullopt).count, 2U);
    EXPECT_THAT(Pairs(list), ElementsAre("c<r2", "b<r1", "e<d"));
    // The kept file's stamp goes with it, for the deletion's checks.
    EXPECT_EQ(list[2].retainedStamp.owner, 0U);
    // d was the fourth entry, so its inode is 4; the stamp of r2 would show inode 0 and owner 1.
    EXPECT_EQ(list[2].retainedStamp.inode, 4U);
}

// A file of another user (root's, in the order of the names) with a copy by
// root, a guess planted by a user, and one of the overflow user.
TEST(OwnerRule, APassListsAnotherUsersCopyOnlyAcrossOwners) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to other users";
    TempTree tree;
    const std::string secret = tree.Write("a_secret", "the secret");
    // With this mode, user 1234, who gets b_guess below, cannot read the file.
    chmod(secret.c_str(), 0600);
    tree.Write("c_copy", "the secret");
    ASSERT_EQ(chown(tree.Write("b_guess", "the secret").c_str(), 1234, 1234), 0);
    ASSERT_EQ(chown(tree.Write("d_unmapped", "the secret").c_str(), kUnmapped, kUnmapped), 0);

    SearchInputs inputs{{tree.Root()}, {"*.*"}, false};
    const SearchResult byOwner = RunSearchPass(inputs, [](const std::string&) {});
    // a_secret is the retained file, so c_copy, root's second copy, is the only one listed.
    // b_guess is the first copy of its owner and d_unmapped belongs to the unmapped one, which
    // gives the count of 2.
    EXPECT_EQ(byOwner.Paths(), std::vector<std::string>{tree.Root() + "/c_copy"});
    EXPECT_EQ(byOwner.totals.ownersDifferCount, 2);
    EXPECT_EQ(byOwner.totals.duplicateCount, 1);
    // "the secret" is 10 bytes long.
    EXPECT_EQ(byOwner.totals.duplicateSize, 10U);
    EXPECT_EQ(OwnersDifferText(byOwner.totals),
              "2 equal files not listed because their owners differ");

    inputs.acrossOwners = true;
    const SearchResult across = RunSearchPass(inputs, [](const std::string&) {});
    EXPECT_THAT(across.Paths(), ElementsAre(tree.Root() + "/b_guess", tree.Root() + "/c_copy",
                                            tree.Root() + "/d_unmapped"));
    EXPECT_EQ(across.totals.ownersDifferCount, 0);
    // Three listed files of 10 bytes each; only a_secret is retained.
    EXPECT_EQ(across.totals.duplicateSize, 30U);
}
