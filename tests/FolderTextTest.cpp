// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dupsweep;

namespace {

// Runs the folder text functions over a table of folders, with one table for each system so that
// the same test body serves either separator. Each row gives a folder, the chain from its root
// down to itself, and its last name. The first test walks the rows and then tries relative text,
// separators and joining; the second looks at the file URL form alone.
struct Case {
    std::string folder;
    std::vector<std::string> chain; // FoldersDownTo
    std::string last;               // LastFolderName
};

// The same shapes on both systems, each in its own writing.
#ifdef _WIN32
const std::vector<Case> kCases = {
    {"C:\\", {"C:\\"}, "C:\\"},
    {"C:\\a", {"C:\\", "C:\\a"}, "a"},
    {"C:\\a\\b c\\d", {"C:\\", "C:\\a", "C:\\a\\b c", "C:\\a\\b c\\d"}, "d"},
    {"C:\\a\\b\\", {"C:\\", "C:\\a", "C:\\a\\b"}, "b"},
    {"\\\\host\\share\\x", {"\\\\host\\share\\", "\\\\host\\share\\x"}, "x"},
};
const std::string kSep = "\\";
#else
const std::vector<Case> kCases = {
    {"/", {"/"}, "/"},
    {"/a", {"/", "/a"}, "a"},
    {"/a/b c/d", {"/", "/a", "/a/b c", "/a/b c/d"}, "d"},
    {"/a/b/", {"/", "/a", "/a/b"}, "b"},
    {"/a/\xff", {"/", "/a", "/a/\xff"}, "\xff"}, // a name that is not UTF-8 stays as it is
};
const std::string kSep = "/";
#endif

} // namespace

TEST(FolderText, TheChainFromTheRootAndTheLastNameInTheSystemsWriting) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(FoldersDownTo(c.folder), c.chain);
        EXPECT_EQ(LastFolderName(c.folder), c.last);
        EXPECT_GT(RootLength(c.folder), 0u);
    }
    // Relative text has no root, so its length is 0, where each row above must give more.
    EXPECT_EQ(RootLength("relative" + kSep + "x"), 0u);
    EXPECT_EQ(WithSeparator("x"), "x" + kSep);
    EXPECT_EQ(WithSeparator("x" + kSep), "x" + kSep);
    EXPECT_EQ(JoinFolder("x", "y"), "x" + kSep + "y");
    EXPECT_EQ(RootLength(DefaultRoot()), DefaultRoot().size());
}

TEST(FolderText, AFileUrlKeepsEveryByteAndTheDrive) {
#ifdef _WIN32
    EXPECT_EQ(FileUrlPath("C:\\a b\\d\xff.bin"), "/C:/a%20b/d%FF.bin");
#else
    EXPECT_EQ(FileUrlPath("/a b/d\xff.bin"), "/a%20b/d%FF.bin");
    // Here a colon is an ordinary byte of a name and is escaped, unlike the one after a Windows
    // drive letter.
    EXPECT_EQ(FileUrlPath("/x:y/%#?"), "/x%3Ay/%25%23%3F");
#endif
}
