// SPDX-License-Identifier: GPL-3.0-or-later
// Settings files on Windows: the ANSI code page unless they begin with a
// UTF-8 byte order mark; written in ANSI whenever every character fits.
#include "WinTree.h"
#include "platform/TextFile.h"
#include "settings/Settings.h"

#include <fstream>
#include <gtest/gtest.h>
#include <windows.h>

using namespace dupsweep;
using dupsweep::test::WinTree;

namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";

// The cases are written for Western European ANSI, which Wine gives a
// process started under a C or English locale.
bool AnsiIsWesternEuropean() {
    return GetACP() == 1252;
}

const std::string kCafe = "caf\xC3\xA9";                                 // "café" in UTF-8
const std::string kCafeAnsi = "caf\xE9";                                 // and in code page 1252
const std::string kRussian = "\xD0\x9F\xD0\xBE\xD0\xB8\xD1\x81\xD0\xBA"; // "Поиск"

} // namespace

TEST(Win32SettingsText, ReadsAnsiUnlessTheFileBeginsWithTheUtf8Mark) {
    if (!AnsiIsWesternEuropean())
        GTEST_SKIP() << "ANSI code page " << GetACP();
    WinTree tree;
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"ANSI", "C:\\" + kCafeAnsi + "\r\n", "C:\\" + kCafe + "\r\n"},
        {"UTF-8 with the mark", std::string(kMark) + "C:\\" + kRussian + "\r\n",
         "C:\\" + kRussian + "\r\n"},
        {"UTF-8 bytes without the mark are ANSI", kCafe, "caf\xC3\x83\xC2\xA9"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = tree.Write("dir.txt", c.bytes);
        EXPECT_EQ(ReadSettingsText(path), c.text);
    }
}

TEST(Win32SettingsText, WritesAnsiWhenEveryCharacterFitsElseUtf8WithTheMark) {
    if (!AnsiIsWesternEuropean())
        GTEST_SKIP() << "ANSI code page " << GetACP();
    WinTree tree;
    const std::string path = tree.Path("Mask.txt");
    const struct {
        const char* what;
        std::string text;
        std::string bytes;
    } cases[] = {
        {"fits", "*." + kCafe + "\r\n", "*." + kCafeAnsi + "\r\n"},
        {"one line does not fit", "*.txt\r\n" + kRussian + "\r\n",
         std::string(kMark) + "*.txt\r\n" + kRussian + "\r\n"},
        // In ANSI these bytes would begin like the mark and be read as UTF-8.
        {"ANSI that looks like the mark", "\xC3\xAF\xC2\xBB\xC2\xBFx",
         std::string(kMark) + "\xC3\xAF\xC2\xBB\xC2\xBFx"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReplaceSettingsText(path, c.text);
        EXPECT_EQ(ReadWholeFile(path), c.bytes);
        EXPECT_EQ(ReadSettingsText(path), c.text);
    }
}

TEST(Win32SettingsText, AFolderListSurvivesAWriteAndARead) {
    WinTree tree;
    const std::vector<std::string> folders = {"C:\\" + kCafe, "D:\\" + kRussian, "E:\\"};
    SettingsFiles files(tree.Root() + "\\");
    files.Save(folders, "*.*\r\n");
    SettingsFiles again(tree.Root() + "\\");
    EXPECT_EQ(again.LoadFolders(), folders);
    EXPECT_EQ(again.LoadMaskText(), "*.*\r\n");
}
