// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"
#include "TempTree.h"
#include "platform/TextFile.h"
#include "platform/posix/PosixStat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dupsweep;
using namespace std::string_literals;
using dupsweep::test::ReadAll;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Lines = std::vector<std::string>;

// The directory iterator gives names in no set order, so they are sorted by byte value to let
// tests compare them with ElementsAre. Names that start with a dot are included, so a leftover of
// an unfinished write would show up.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Only a TextFileError is turned into text; any other exception passes through and fails the test.
// An action that throws nothing gives a marker text, so a missing failure shows as a plain
// mismatch.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TextFileError& e) {
        return e.what();
    }
    return "(no failure)";
}

} // namespace

TEST(LineList, ReadingRule) {
    // CR LF counts as one line end, but LF CR as two, so "a\n\rb" has an empty line in the middle.
    // A zero byte ends the reading: the "b" before it is kept, while "\0a" gives no line at all.
    // The s suffix keeps the bytes after that zero in the test string.
    const struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\r\nb\0c\r\nd"s, {"a", "b"}},
        {"\0a"s, {}},
        {" x \xff\r\n", {" x \xff"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLineList(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

TEST(LineList, LayoutEndsEveryEntryAndReadsBackTheSame) {
    EXPECT_EQ(LineListBytes({}), "");
    const Lines folders{"/home/me/photos", "/", "", "/x\xe9"};
    // Each entry gets its own CR LF, so the empty third entry becomes a bare "\r\n" and survives
    // the reading back. The byte 0xE9 is not valid UTF-8 here and must pass through unchanged.
    EXPECT_EQ(LineListBytes(folders), "/home/me/photos\r\n/\r\n\r\n/x\xe9\r\n");
    EXPECT_EQ(ReadLineList(LineListBytes(folders)), folders);
}

TEST(MaskBox, ReadingRule) {
    // Each line end becomes CR LF, but none is added where the last line lacks one: "*.txt\n*.doc"
    // still ends in "doc". LF CR gives two ends here as well, and a zero byte cuts off the rest.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"*.*\r\n", "*.*\r\n"},
        {"*.txt\n*.doc", "*.txt\r\n*.doc"},
        {"*.txt\r*.doc\r", "*.txt\r\n*.doc\r\n"},
        {"a\n\rb", "a\r\n\r\nb"},
        {"a\r\n\nb", "a\r\n\r\nb"},
        {"*.txt\0*.doc"s, "*.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskBoxText(c.bytes), c.text) << testing::PrintToString(c.bytes);
    // The box's lines are the masks; a final empty line is not one.
    EXPECT_THAT(ReadLineList(MaskBoxText("*.txt\n*.doc\n")), ElementsAre("*.txt", "*.doc"));
}

TEST(TextFile, ReplacingWritesExactBytesKeepsPermissionsAndLeavesNothingElse) {
    TempTree tree;
    const std::string path = tree.Write("masks.mask", "old");
    // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so the later
    // check can tell kept permissions from fresh ones.
    chmod(path.c_str(), 0640);
    WriteMaskFile(path, "*.a\r\n*.b");
    EXPECT_EQ(ReadAll(path), "*.a\r\n*.b");
    EXPECT_EQ(ReadMaskFile(path), "*.a\r\n*.b");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_THAT(FilesIn(tree.Root()), ElementsAre("masks.mask"));
}

TEST(TextFile, FailuresCarryTheirMessages) {
    TempTree tree;
    const std::string missing = tree.Path("missing.mask");
    EXPECT_EQ(MessageOf([&] { ReadMaskFile(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    // A folder takes the very name that is to be written, so the write must fail even though its
    // parent exists. The later case fails for the opposite reason: the parent is missing. The
    // listing after both shows that neither attempt left a new file in the root.
    const std::string folder = tree.MakeDir("folder.mask/inner");
    const std::string outer = tree.Path("folder.mask");
    EXPECT_EQ(MessageOf([&] { WriteMaskFile(outer, "x"); }),
              "Cannot create file \"" + outer + "\". Is a directory");
    const std::string nowhere = tree.Path("no/such/folder.mask");
    EXPECT_EQ(MessageOf([&] { WriteMaskFile(nowhere, "x"); }),
              "Cannot create file \"" + nowhere + "\". No such file or directory");
    EXPECT_THAT(FilesIn(tree.Root()), ElementsAre("folder.mask"));
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
}

TEST(SettingsFolder, PortableWhenTheExecutablesFolderIsWritableElseTheUsersConfigFolder) {
    TempTree tree;
    const std::string exeFolder = tree.Root() + "/";
    const std::string unusable = tree.Root() + "/missing/";
    EXPECT_EQ(SettingsFolderFor(exeFolder, "/cfg", "/home/me"), exeFolder);
    EXPECT_EQ(SettingsFolderFor(unusable, "/cfg", "/home/me"), "/cfg/dupsweep/");
    EXPECT_EQ(SettingsFolderFor(unusable, std::nullopt, "/home/me"), "/home/me/.config/dupsweep/");
    // A relative config folder is passed over just like an unset one, and so is an empty one in
    // the next case. There the executable's folder is empty too, which counts as not writable.
    EXPECT_EQ(SettingsFolderFor(unusable, "relative", "/home/me"), "/home/me/.config/dupsweep/");
    EXPECT_EQ(SettingsFolderFor("", "", "/home/me"), "/home/me/.config/dupsweep/");
}

TEST(SettingsFiles, FirstStartFindsNothingAndTheEndWritesTheStartState) {
    TempTree tree;
    const std::string folder = tree.Root() + "/config/dupsweep/";
    SettingsFiles settings(folder);
    // No value means that the file is missing, which differs from a file that holds an empty list.
    // Both loads come before Save because Save leaves alone a file that was not loaded first.
    EXPECT_EQ(settings.LoadFolders(), std::nullopt);
    EXPECT_EQ(settings.LoadMaskText(), std::nullopt);
    settings.Save({}, "*.*\r\n");
    EXPECT_EQ(ReadAll(folder + "Mask.txt"), "*.*\r\n");
    // Save has created the missing folders on the way, and an empty list is still written, as a
    // file of zero bytes.
    EXPECT_EQ(ReadAll(folder + "dir.txt"), "");
    EXPECT_THAT(FilesIn(folder), ElementsAre("Mask.txt", "dir.txt"));
}

TEST(SettingsFiles, ARestartKeepsFoldersAndMasks) {
    TempTree tree;
    const std::string folder = tree.Root() + "/";
    const Lines folders{"/data/a", "/"};
    SettingsFiles first(folder);
    first.LoadFolders();
    first.LoadMaskText();
    first.Save(folders, "*.jpg\r\n*.png");

    // A new object has to take its values from the disk, so nothing remembered by the first one
    // can make the checks pass.
    SettingsFiles second(folder);
    EXPECT_EQ(second.LoadFolders(), folders);
    EXPECT_EQ(second.LoadMaskText(), "*.jpg\r\n*.png");
}

TEST(Options, ReadingRuleAndLayout) {
    // The options are filled by position: subdirs, minutes, action, confirm-delete, geometry,
    // language, instant. Those left out stay unset. A line is split at its first equals sign, so
    // "minutes=abc=1" gives "abc=1", and the space in "minutes= 7" is kept.
    const struct {
        const char* bytes;
        WindowOptions options;
    } cases[] = {
        {"", {}},
        {"subdirs=1\r\nminutes=5\r\n", {true, "5"}},
        {"minutes= 7\nsubdirs=0", {false, " 7"}},
        {"subdirs=yes\r\nminutes=\r\n", {std::nullopt, ""}}, // a value of neither kind
        {"colour=red\rminutes=abc=1\r", {std::nullopt, "abc=1"}},
        // The action's name as written: whoever acts on it judges it.
        {"action=trash\r\nsubdirs=1\r\n", {true, std::nullopt, "trash"}},
        {"action=Shred\n", {std::nullopt, std::nullopt, "Shred"}},
        // Del All's question: off or on; any other value means ask, as a missing key does.
        {"confirm-delete=0\r\n", {std::nullopt, std::nullopt, std::nullopt, false}},
        {"subdirs=1\r\nconfirm-delete=1\r\n", {true, std::nullopt, std::nullopt, true}},
        {"confirm-delete=no\r\n", {}},
        // The window's place and size; a value that is not four whole numbers
        // with a size above 0 is no geometry, as a missing key is.
        {"geometry=-8,30,622,540\r\n",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          WindowGeometry{-8, 30, 622, 540}}},
        {"subdirs=0\r\ngeometry=0,0,1,1\r\n",
         {false, std::nullopt, std::nullopt, std::nullopt, WindowGeometry{0, 0, 1, 1}}},
        {"geometry=10,10,0,480\r\n", {}},
        {"geometry=10,10,640\r\n", {}},
        {"geometry=10,10,640,480,1\r\n", {}},
        {"geometry=10, 10,640,480\r\n", {}},
        {"geometry=a,10,640,480\r\n", {}},
        {"geometry=10,10,640,99999999999\r\n", {}},
        // The window's language as written, a code it does not know too.
        {"language=ru\r\nsubdirs=1\r\n",
         {true, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "ru"}},
        {"language=fr\n",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "fr"}},
        // Instant removal for the command line's watch: off or on, nothing else.
        {"instant=1\r\nsubdirs=1\r\n",
         {true, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true}},
        {"instant=0\r\n",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          false}},
        {"instant=yes\r\ninstant=\r\n", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadOptions(c.bytes), c.options) << c.bytes;
        // The round trip compares options, not bytes, since writing may change the text:
        // "subdirs=yes" reads as unset and is then not written at all.
        EXPECT_EQ(ReadOptions(OptionsBytes(c.options)), c.options) << c.bytes;
    }
    // Unset options leave no line behind, and the keys come out in a fixed order whatever order
    // they were read in.
    EXPECT_EQ(OptionsBytes({true, "5"}), "subdirs=1\r\nminutes=5\r\n");
    EXPECT_EQ(OptionsBytes({true, "5", "hardlink"}),
              "subdirs=1\r\nminutes=5\r\naction=hardlink\r\n");
    EXPECT_EQ(OptionsBytes({true, "5", std::nullopt, false}),
              "subdirs=1\r\nminutes=5\r\nconfirm-delete=0\r\n");
    EXPECT_EQ(OptionsBytes({std::nullopt, "5", std::nullopt, std::nullopt,
                            WindowGeometry{-8, 30, 622, 540}}),
              "minutes=5\r\ngeometry=-8,30,622,540\r\n");
    EXPECT_EQ(OptionsBytes({false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "en"}),
              "subdirs=0\r\nlanguage=en\r\n");
}

TEST(SettingsFiles, OptionsAreKeptBesideTheOthersUnderTheSameRules) {
    TempTree tree;
    const std::string folder = tree.Root() + "/";
    SettingsFiles first(folder);
    EXPECT_EQ(first.LoadOptions(), std::nullopt);
    first.Save({}, "*.*\r\n", {true, "30"});
    EXPECT_EQ(SettingsFiles(folder).LoadOptions(), (WindowOptions{true, "30"}));

    // One that could not be read at start-up is not overwritten at the end:
    // a link to itself exists but cannot be opened, even for root.
    std::filesystem::remove(folder + "Options.txt");
    ASSERT_EQ(symlink("Options.txt", (folder + "Options.txt").c_str()), 0);
    SettingsFiles second(folder);
    // The failed load is what makes the following Save pass over Options.txt without throwing.
    EXPECT_THROW(second.LoadOptions(), TextFileError);
    second.Save({}, "*.*\r\n", {false, "5"});
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it and fail on the loop. Had Save
    // put a new file in its place, the link type would be gone.
    ASSERT_EQ(lstat((folder + "Options.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A write killed before its rename leaves its new file behind; the next start
// removes those of processes that have ended, and nothing else.
TEST(SettingsFiles, TheNextStartRemovesWhatAKilledWriteLeftBehind) {
    TempTree tree;
    const std::string folder = tree.Root() + "/";
    // A child that ends at once supplies a process id that did exist but no longer runs. It leaves
    // through _exit so that it does not run the test program's exit handlers or flush its copied
    // output buffers.
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        _exit(0);
    // Until it is waited for, an ended child remains as a zombie whose id still counts as
    // existing.
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string endedLeftover = ".dir.txt.new-" + std::to_string(ended) + "-0";
    const std::string endedMask = ".Mask.txt.new-" + std::to_string(ended) + "-3";
    // This test's own process is still running, so a file bearing its id could belong to a write
    // in progress and must stay.
    const std::string running = ".dir.txt.new-" + std::to_string(getpid()) + "-1";
    for (const std::string& name : {endedLeftover, endedMask, running, ".dir.txt.new-x-1"s,
                                    ".other.txt.new-" + std::to_string(ended) + "-0"})
        tree.Write(name, "half");
    // The name fits the pattern and its process has ended, but it is a symbolic link, so it must
    // stay as well.
    const std::string linkName = ".dir.txt.new-" + std::to_string(ended) + "-9";
    ASSERT_EQ(symlink("dir.txt", (folder + linkName).c_str()), 0);
    tree.Write("dir.txt", "/data\r\n");

    SettingsFiles settings(folder);
    EXPECT_EQ(settings.LoadFolders(), Lines{"/data"});
    EXPECT_EQ(settings.LoadMaskText(), std::nullopt);
    // Only the two regular files of the ended process are gone. The order is left open because the
    // process ids inside the names change from run to run.
    EXPECT_THAT(FilesIn(folder), ::testing::UnorderedElementsAre(
                                     ".dir.txt.new-x-1", linkName, running,
                                     ".other.txt.new-" + std::to_string(ended) + "-0", "dir.txt"));
}

TEST(SettingsFiles, AFileThatCouldNotBeReadIsNotOverwritten) {
    TempTree tree;
    const std::string folder = tree.Root() + "/";
    // A link to itself exists but cannot be opened, even for root.
    ASSERT_EQ(symlink("dir.txt", (folder + "dir.txt").c_str()), 0);
    tree.Write("Mask.txt", "*.keep\r\n");

    SettingsFiles settings(folder);
    EXPECT_EQ(MessageOf([&] { settings.LoadFolders(); }),
              "Cannot open file \"" + folder + "dir.txt\". Too many levels of symbolic links");
    // Start-up skipped Mask.txt after the failure: it was never read either.
    settings.Save({"/new"}, "*.*\r\n");
    // Mask.txt was readable, yet Save kept it: a file must have been loaded before it may be
    // replaced, or its unseen content would be lost.
    EXPECT_EQ(ReadAll(folder + "Mask.txt"), "*.keep\r\n");
    struct stat st {};
    ASSERT_EQ(lstat((folder + "dir.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(SettingsFiles, AFailedWriteStopsBeforeTheOtherFile) {
    TempTree tree;
    const std::string folder = tree.Root() + "/";
    tree.MakeDir("Mask.txt/in-the-way");
    SettingsFiles settings(folder);
    // Both files are loaded first so that Save really tries to write them instead of passing them
    // over.
    settings.LoadFolders();
    settings.LoadMaskText();
    EXPECT_EQ(MessageOf([&] { settings.Save({"/a"}, "*.*"); }),
              "Cannot create file \"" + folder + "Mask.txt\". Is a directory");
    // Mask.txt is written first, and its failure leaves Save by exception before dir.txt is begun.
    EXPECT_FALSE(std::filesystem::exists(folder + "dir.txt"));
}

// A file size limit makes the system store fewer bytes than asked for, as a
// full disk would.
TEST(TextFile, AShortWriteFailsAndLeavesTheOldFileAlone) {
    TempTree tree;
    const std::string path = tree.Write("dir.txt", "old");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 1024;
    // By default SIGXFSZ ends the process. While it is ignored, a write that crosses the limit
    // stores what fits, here 1024 of 4096 bytes, and further writes fail with an error.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message =
        MessageOf([&] { ReplaceFileContent(path, std::string(4096, 'x')); });
    // The limit and the signal handling hold for the whole process, so both are restored before
    // any check that could write output or leave the test.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_THAT(FilesIn(tree.Root()), ElementsAre("dir.txt"));
}

TEST(TextFile, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewContentWhole) {
    TempTree tree;
    const std::string path = tree.Write("dir.txt", "");
    // One mebibyte makes each write last long enough for the kill to have a fair chance of landing
    // inside it.
    const std::string first(1 << 20, 'a');
    const std::string second(1 << 20, 'b');
    ReplaceFileContent(path, first);
    for (int round = 1; round <= 8; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            for (int i = 0;; ++i) {
                // The first round of the loop writes the b content over the a content, and later
                // ones alternate, so each write within a child after its first changes what the
                // file holds.
                ReplaceFileContent(path, i % 2 ? first : second);
                if (write(ready[1], "x", 1) != 1)
                    _exit(1);
            }
        }
        // With the parent's copy of the write end closed, read returns 0 if the child dies early,
        // which fails the check instead of blocking forever.
        close(ready[1]);
        // Let it finish `round` writes, then kill it: it is then somewhere in
        // the middle of the next one.
        char byte = 0;
        for (int done = 0; done < round; ++done)
            ASSERT_EQ(read(ready[0], &byte, 1), 1);
        kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure that the child is gone before the file is read, and leaves no zombie
        // for the next round.
        waitpid(child, &status, 0);
        close(ready[0]);
        const std::string content = ReadAll(path);
        EXPECT_TRUE(content == first || content == second)
            << "round " << round << ": " << content.size() << " bytes";
    }
}
