// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/OrderPaths.h"

#include <gtest/gtest.h>
#include <map>

using namespace dupsweep;

namespace {

constexpr auto kNoParent = FolderRecord::kNoParent;

} // namespace

// Folders as a walk records them: given ones (no parent), the folders below
// them, and a folder given again for a second mask.
TEST(OrderPaths, AGivenFolderIsItsRealPathAndTheNamesBelowItStay) {
    const std::vector<FolderRecord> folders = {
        {"T/", 1, kNoParent, {1, 10}},         // 0
        {"sub/", 0, 0, {1, 11}, 1},            // 1
        {"deeper/", 0, 1, {1, 12}, 2},         // 2
        {"/srv/./T//", 9, kNoParent, {1, 10}}, // 3: the same folder spelled another way
        {"//", 1, kNoParent, {1, 2}},          // 4: the root folder
        {"etc/", 0, 4, {1, 3}, 1},             // 5
        {"gone/", 4, kNoParent, {1, 20}},      // 6: no longer the folder listed
        {"failed/", 6, kNoParent, {}},         // 7: never listed
        {"T/", 1, kNoParent, {1, 10}},         // 8: T again, for a second mask
        {"sub/", 0, 8, {1, 11}, 1},            // 9
    };
    const std::map<std::string, std::string> real = {
        {"T", "/srv/T"}, {"/srv/./T/", "/srv/T"}, {"/", "/"}};
    std::map<std::string, int> asked;
    const OrderPaths paths(folders, [&](const std::string& text, const FolderId& id) {
        ++asked[text];
        EXPECT_TRUE(id.Known()) << text;
        const auto found = real.find(text);
        return found == real.end() ? std::string() : found->second;
    });
    const struct {
        std::uint32_t folder;
        const char* name;
        const char* path;
    } cases[] = {
        {0, "a", "/srv/T/a"},     {1, "a", "/srv/T/sub/a"}, {2, "a", "/srv/T/sub/deeper/a"},
        {3, "a", "/srv/T/a"},     {4, "a", "/a"},           {5, "passwd", "/etc/passwd"},
        {6, "a", "gone/a"},       {7, "a", "failed/a"},     {8, "b", "/srv/T/b"},
        {9, "b", "/srv/T/sub/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths.Path(c.folder, c.name), c.path) << c.folder << " " << c.name;
    // Once a given text, and never one whose folder was not listed.
    EXPECT_EQ(asked,
              (std::map<std::string, int>{{"T", 1}, {"/srv/./T/", 1}, {"/", 1}, {"gone", 1}}));
}

// However deep a folder lies, its path is made from its chain whole.
TEST(OrderPaths, AFolderDeeperThanMostTakesItsWholeChain) {
    for (const std::uint32_t depth : {1u, 31u, 32u, 33u, 200u}) {
        std::vector<FolderRecord> folders = {{"T/", 1, kNoParent, {1, 10}}};
        std::string below;
        for (std::uint32_t level = 1; level <= depth; ++level) {
            const std::string name = "d" + std::to_string(level);
            folders.push_back({name + "/", 0, level - 1, {1, 10 + level}, level});
            below += "/" + name;
        }
        const OrderPaths paths(
            folders, [](const std::string&, const FolderId&) { return std::string("/srv/T"); });
        EXPECT_EQ(paths.Path(depth, "a"), "/srv/T" + below + "/a") << depth;
        EXPECT_EQ(FolderText(folders, depth), "T" + below + "/") << depth;
    }
}
