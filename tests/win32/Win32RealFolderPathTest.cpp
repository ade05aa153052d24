// SPDX-License-Identifier: GPL-3.0-or-later
// The full path the system keeps for a given folder, whatever the spelling.
#include "WinTree.h"
#include "platform/FolderHandle.h"
#include "platform/RealFolderPath.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace dupsweep;
using dupsweep::test::WinTree;

namespace {

// A folder that fails to open marks the test failed but does not stop it, since EXPECT_TRUE is not
// fatal; the handle's Id is returned either way.
FolderId IdOf(const std::string& folder) {
    SystemError error;
    const FolderHandle handle = FolderHandle::OpenGiven(folder, error);
    EXPECT_TRUE(handle.IsOpen()) << folder << ": " << error.text;
    return handle.Id();
}

// An unset variable gives a null pointer, which std::string cannot be built from, so it becomes an
// empty string.
std::string LinkFixture() {
    const char* folder = std::getenv("DUPSWEEP_LINK_FIXTURE");
    return folder ? folder : "";
}

} // namespace

TEST(Win32RealFolderPath, EverySpellingOfAFolderGivesItsOnePath) {
    WinTree tree;
    tree.MakeDir("T\\sub");
    const FolderId id = IdOf(tree.Path("T"));
    const std::string real = RealFolderPath(tree.Path("T"), id);
    // Stops here on an empty result, or the comparisons below could pass with both sides empty.
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.find("\\\\?\\"), std::string::npos) << real;
    // The last spelling passes through Root\sub, which does not exist (sub is under T), so ".."
    // has to be folded as text.
    for (const std::string& text : {tree.Path("T\\"), tree.Path("T\\."), tree.Path("T\\sub\\.."),
                                    tree.Root() + "/T/", tree.Root() + "\\sub\\..\\T"})
        EXPECT_EQ(RealFolderPath(text, id), real) << text;
    // Win32 itself reads a bare "C:" as the current folder on that drive; here it must mean the
    // root.
    EXPECT_EQ(RealFolderPath("C:", IdOf("C:")), "C:\\");

    const std::string fixture = LinkFixture();
    ASSERT_FALSE(fixture.empty()) << "DUPSWEEP_LINK_FIXTURE is not set";
    EXPECT_EQ(RealFolderPath(fixture + "\\folder-link", IdOf(fixture + "\\folder-link")),
              RealFolderPath(fixture + "\\real", IdOf(fixture + "\\real")));

    // Not the folder listed there, or no folder at all: nothing to tell.
    EXPECT_EQ(RealFolderPath(tree.Path("T\\sub"), id), "");
    // The id still belongs to T, which exists, so a valid id alone must not yield a path.
    EXPECT_EQ(RealFolderPath(tree.Path("missing"), id), "");
    EXPECT_EQ(RealFolderPath("", id), "");
}
