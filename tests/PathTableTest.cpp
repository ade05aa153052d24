// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/PathTable.h"

#include <gtest/gtest.h>

using namespace dupsweep;

TEST(PathTable, GivesBackEveryPathAndWhereItLies) {
    PathTable table;
    // Entry 1 hangs below entry 0. Entry 2 has the id of entry 0 but another spelling, and its
    // text must come back as given, double slash included.
    table.SetFolders({{"/top/", 4, FolderRecord::kNoParent, {1, 2}},
                      {"a/", 0, 0, {1, 3}, 1},
                      {"/top//", 5, FolderRecord::kNoParent, {1, 2}}});
    const struct {
        std::uint32_t folder;
        const char* name;
        const char* path;
    } cases[] = {{1, "one", "/top/a/one"},
                 {0, "two", "/top/two"},
                 {1, "new\nline", "/top/a/new\nline"},
                 {2, "\xff\xfe", "/top//\xff\xfe"},
                 {1, "one", "/top/a/one"}};
    // Each Add gives the next index, also for a repeated file: the last case equals the first and
    // still gets 4.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(table.Add(cases[i].folder, cases[i].name), i);
    table.Seal();
    ASSERT_EQ(table.Count(), std::size(cases));
    for (std::uint32_t i = 0; i < table.Count(); ++i) {
        const std::string path = table.Path(i);
        EXPECT_EQ(path, cases[i].path);
        EXPECT_EQ(table.FolderOf(i), cases[i].folder);
        EXPECT_EQ(table.Name(i), cases[i].name);
        const FilePlace place = table.Place(i);
        EXPECT_EQ(place.NameIn(path), cases[i].name);
        EXPECT_EQ(place.FolderOf(path).text, table.FolderText(cases[i].folder));
        // The root is the text up to the recorded length: 4 characters of "/top/" give "/top", 5
        // of "/top//" give "/top/".
        EXPECT_EQ(place.FolderOf(path).Root(), cases[i].folder == 2 ? "/top/" : "/top");
        EXPECT_EQ(place.folder, table.Folder(cases[i].folder).id);
    }
    // Below starts after the root and its slash, so "/top/a/" leaves "a/".
    EXPECT_EQ(table.Place(0).FolderOf(table.Path(0)).Below(), "a/");
}
