#include "PathTable.h"

#include <gtest/gtest.h>

using namespace dupsweep;

TEST(PathTable, GivesBackEveryPathAsAdded) {
    const std::vector<std::string> paths = {
        "/top/a/one", "/top/b/two", "/top/a/three",     "/top//doubled",   "no-folder",
        "/top/a/",    "/",          "/top/b/new\nline", "/top/b/\xff\xfe", "/top/a/one"};
    PathTable table;
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(table.Add(paths[i]), i);
    table.Seal();
    ASSERT_EQ(table.Count(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(table.Path(static_cast<std::uint32_t>(i)), paths[i]);
}

TEST(PathTable, SplitsEachPathIntoItsFolderAndName) {
    PathTable table;
    for (const char* path : {"/top/a/one", "/top/b/two", "/top/a/three", "bare", "/top/a/"})
        table.Add(path);
    table.Seal();
    EXPECT_EQ(table.FolderCount(), 3u);
    EXPECT_EQ(table.FolderOf(0), table.FolderOf(2));
    EXPECT_NE(table.FolderOf(0), table.FolderOf(1));
    EXPECT_EQ(table.Folder(table.FolderOf(2)), "/top/a/");
    EXPECT_EQ(table.Name(2), "three");
    EXPECT_EQ(table.Folder(table.FolderOf(3)), "");
    EXPECT_EQ(table.Name(3), "bare");
    EXPECT_EQ(table.Name(4), "");
}
