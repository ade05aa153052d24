// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RealFolderPath.h"
#include "TempTree.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace dupsweep;
using dupsweep::test::TempTree;

namespace {

FolderId IdOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace

// Every spelling of one folder leads to the one path the system has for it.
TEST(RealFolderPath, EverySpellingOfAFolderGivesItsOnePath) {
    TempTree tree;
    tree.MakeDir("T/sub");
    std::filesystem::create_directory_symlink(tree.Path("T"), tree.Path("link"));
    char* resolved = realpath(tree.Path("T").c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    const std::string real = resolved;
    std::free(resolved);
    const FolderId id = IdOf(real);
    const std::string relative =
        std::filesystem::relative(tree.Path("T"), std::filesystem::current_path()).string();
    for (const std::string& text :
         {tree.Path("T"), tree.Path("T/"), tree.Path("T/."), tree.Root() + "//T//",
          tree.Path("T/sub/.."), tree.Path("link"), tree.Path("link/"), relative})
        EXPECT_EQ(RealFolderPath(text, id), real) << text;
    EXPECT_EQ(RealFolderPath("/", IdOf("/")), "/");

    // Not the folder listed there, or no folder at all: nothing to tell.
    EXPECT_EQ(RealFolderPath(tree.Path("T/sub"), id), "");
    EXPECT_EQ(RealFolderPath(tree.Path("missing"), id), "");
    EXPECT_EQ(RealFolderPath("", id), "");
    tree.Write("file", "x");
    EXPECT_EQ(RealFolderPath(tree.Path("file"), IdOf(tree.Path("file"))), "");
}
