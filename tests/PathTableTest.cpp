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
