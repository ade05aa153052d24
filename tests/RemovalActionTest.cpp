// SPDX-License-Identifier: GPL-3.0-or-later
// The actions that leave a way back: each goes through the same lock, last
// compare and move aside as deletion, and a race at any step keeps the copy.
#include "actions/RemovalAction.h"
#include "HookedFileSystem.h"
#include "ListedFiles.h"
#include "TempTree.h"
#include "actions/ListActions.h"
#include "platform/FolderWalkers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <linux/capability.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace dupsweep;
using dupsweep::test::HookedFileSystem;
using dupsweep::test::Listed;
using dupsweep::test::PlaceOf;
using dupsweep::test::StampOf;
using dupsweep::test::TempTree;
using Step = HookedFileSystem::Step;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A run of one action over a list: every outcome told, in order.
struct ActionRun {
    std::vector<DeletionOutcome> told;
    DeletionCounts counts;

    ActionRun(
        DuplicateList& list, FileSystem& fs, RemovalAction action,
        std::function<bool()> recorded = [] { return true; }) {
        counts = RemoveAllListed(
            list,
            [&](const DeletionOutcome& outcome) {
                told.push_back(outcome);
                return !outcome.deleted || recorded();
            },
            fs, {}, action);
    }
};

// New bytes written into the file itself, as a program that ignores the
// lock would: the same file, of the same size.
void RewriteInPlace(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

HookedFileSystem::Hook NoHook() {
    return [](Step, std::string_view, std::string_view) {};
}

} // namespace

TEST(RemovalAction, NamesAreReadExactlyAndNothingElseMeansDeletion) {
    for (const auto action : {RemovalAction::Delete, RemovalAction::Trash, RemovalAction::HardLink,
                              RemovalAction::Reflink})
        EXPECT_EQ(ActionNamed(ActionName(action)), action);
    for (const char* unknown : {"", "Delete", "trash ", "link", "hard-link", "remove"})
        EXPECT_EQ(ActionNamed(unknown), std::nullopt) << unknown;
    EXPECT_EQ(ActionDone(RemovalAction::HardLink), "linked");
}

// Every copy becomes a name of the kept file: one file, its bytes, every
// path still there, and nothing of ours left in the folder.
TEST(HardLink, EveryCopyBecomesANameOfTheKeptFile) {
    TempTree tree;
    const std::string kept = tree.Write("a", "same bytes");
    const std::string copy = tree.Write("b", "same bytes");
    const std::string other = tree.Write("sub/c", "same bytes");
    DuplicateList list{Listed(copy, kept), Listed(other, kept)};
    HookedFileSystem fs(NoHook());
    ActionRun run(list, fs, RemovalAction::HardLink);
    ASSERT_EQ(run.told.size(), 2u);
    for (const DeletionOutcome& outcome : run.told) {
        EXPECT_TRUE(outcome.deleted) << outcome.reason;
        EXPECT_EQ(outcome.action, RemovalAction::HardLink);
    }
    EXPECT_EQ(run.counts.deleted, 2u);
    EXPECT_EQ(run.counts.bytes, 20u);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(StatOf(kept).st_nlink, 3u);
    EXPECT_EQ(StatOf(copy).st_ino, StatOf(kept).st_ino);
    EXPECT_EQ(StatOf(other).st_ino, StatOf(kept).st_ino);
    EXPECT_EQ(test::ReadAll(copy), "same bytes");
    EXPECT_EQ(NamesIn(tree.Root()), (std::vector<std::string>{"a", "b", "sub"}));
    EXPECT_EQ(NamesIn(tree.Path("sub")), (std::vector<std::string>{"c"}));
}

// A copy no link should replace stays as it was, with the reason: one whose
// permissions or owner differ (a link gives both names one of each), and one
// on another file system.
TEST(HardLink, ACopyALinkWouldChangeOrCannotReachIsKept) {
    TempTree tree;
    const std::string kept = tree.Write("a", "same");
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    } cases[] = {
        {"other permissions", [](const std::string& p) { chmod(p.c_str(), 0600); },
         "owner, group or permissions differ"},
        {"other group",
         [](const std::string& p) { ASSERT_EQ(lchown(p.c_str(), -1, getgid() + 1), 0); },
         "owner, group or permissions differ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chmod(kept.c_str(), 0644);
        const std::string copy = tree.Write("b", "same");
        chmod(copy.c_str(), 0644);
        if (getuid() != 0 && std::string(c.name) == "other group")
            continue; // only root may give a file a group of its choice
        c.make(copy);
        const ino_t before = StatOf(copy).st_ino;
        DuplicateList list{Listed(copy, kept)};
        HookedFileSystem fs(NoHook());
        ActionRun run(list, fs, RemovalAction::HardLink);
        ASSERT_EQ(run.told.size(), 1u);
        EXPECT_FALSE(run.told[0].deleted);
        EXPECT_THAT(run.told[0].reason, HasSubstr(c.reason));
        EXPECT_EQ(StatOf(copy).st_ino, before);
        EXPECT_EQ(StatOf(kept).st_nlink, 1u);
        std::filesystem::remove(copy);
    }

    // Another file system: a memory one, where the machine has it.
    char pattern[] = "/dev/shm/dupsweep-test-XXXXXX";
    if (!std::filesystem::is_directory("/dev/shm") || !mkdtemp(pattern))
        GTEST_SKIP() << "no second file system to put a copy on";
    const std::string away = std::string(pattern) + "/b";
    std::filesystem::copy_file(kept, away);
    chmod(away.c_str(), StatOf(kept).st_mode & 07777);
    if (StatOf(away).st_dev != StatOf(kept).st_dev) {
        DuplicateList list{Listed(away, kept)};
        HookedFileSystem fs(NoHook());
        ActionRun run(list, fs, RemovalAction::HardLink);
        ASSERT_EQ(run.told.size(), 1u);
        EXPECT_FALSE(run.told[0].deleted);
        EXPECT_THAT(run.told[0].reason, HasSubstr("on another file system"));
        EXPECT_EQ(test::ReadAll(away), "same");
    }
    std::filesystem::remove_all(pattern);
}

// A race at each step the link adds: the kept file gone before the link is
// made, the copy's name taken before the link gets it, and a link whose
// record cannot be written. The copy's content always keeps a name, no
// link of ours is left behind, and the kept file has no extra name.
TEST(HardLink, ARaceAtAnyStepKeepsTheCopyAndLeavesNoStrayLink) {
    const struct {
        const char* name;
        Step step;        // where the race happens
        bool takeName;    // the copy's name taken there (else the kept file removed)
        bool recordFails; // the record is refused
        const char* reason;
        std::vector<std::string> left; // "ASIDE" for the copy under its private name
        bool rewriteKept = false;      // the kept file rewritten there, past its lock
    } cases[] = {
        {"kept file rewritten before the link",
         Step::Replace,
         false,
         false,
         "not linked: the copy it duplicates changed since the last compare",
         {"a", "b", "c"},
         true},
        {"kept file removed before the link",
         Step::Replace,
         false,
         false,
         "not linked: No such file or directory",
         {"b", "c"}},
        {"the copy's name taken before the link gets it",
         Step::RemoveFile,
         true,
         false,
         "not linked: File exists; it is left as .dupsweep-removing-",
         {"ASIDE", "a", "b", "c"}},
        {"the record refused",
         Step::Lock,
         false,
         true,
         "not linked: its replacement could not be recorded",
         {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const std::string kept = tree.Write("a", "same");
        const std::string copy = tree.Write("b", "same");
        tree.Write("c", "c");
        const ino_t copyInode = StatOf(copy).st_ino;
        DuplicateList list{Listed(copy, kept)};
        HookedFileSystem fs([&](Step step, std::string_view, std::string_view) {
            if (step != c.step || c.recordFails)
                return;
            if (c.takeName)
                tree.Write("b", "newcomer");
            else if (c.rewriteKept)
                RewriteInPlace(kept, "SAME");
            else
                std::filesystem::remove(kept);
        });
        ActionRun run(list, fs, RemovalAction::HardLink, [&] { return !c.recordFails; });
        ASSERT_FALSE(run.told.empty());
        EXPECT_FALSE(run.told.back().deleted);
        EXPECT_THAT(run.told.back().reason, StartsWith(c.reason));
        EXPECT_EQ(run.counts.deleted, 0u);
        std::vector<std::string> names = NamesIn(tree.Root());
        for (std::string& name : names) {
            if (name.starts_with(".dupsweep-removing-")) {
                EXPECT_EQ(StatOf(tree.Path(name)).st_ino, copyInode) << "only the copy is aside";
                name = "ASIDE";
            }
        }
        EXPECT_EQ(names, c.left);
        if (c.takeName)
            EXPECT_EQ(test::ReadAll(copy), "newcomer");
        else
            EXPECT_EQ(StatOf(copy).st_ino, copyInode);
        if (std::filesystem::exists(kept)) {
            EXPECT_EQ(StatOf(kept).st_nlink, 1u) << "no stray link of the kept file";
        }
    }
}

namespace {

// A trash of the test's own, on the file system of the files it takes.
struct TrashTree {
    TempTree tree;
    TempTree data;
    TrashTree() { setenv("XDG_DATA_HOME", data.Root().c_str(), 1); }
    ~TrashTree() { unsetenv("XDG_DATA_HOME"); }
    std::string Files(const std::string& name = {}) const {
        return data.Path("Trash/files") + (name.empty() ? "" : "/" + name);
    }
    std::string Info(const std::string& name = {}) const {
        return data.Path("Trash/info") + (name.empty() ? "" : "/" + name);
    }
    std::vector<std::string> InfoFiles() const {
        return std::filesystem::exists(Info()) ? NamesIn(Info()) : std::vector<std::string>{};
    }
};

} // namespace

// Each copy goes into the user's trash as file managers lay it out: the file
// under files/, a second of the same name under another, and an info file
// that says where it was (absolute, percent-encoded) and when it went.
TEST(Trash, EachCopyGoesIntoTheTrashWithItsInfoFile) {
    TrashTree t;
    const std::string kept = t.tree.Write("a", "same");
    const std::string copy = t.tree.Write("b c%.txt", "same");
    const std::string other = t.tree.Write("sub/b c%.txt", "same");
    const ino_t copyInode = StatOf(copy).st_ino;
    DuplicateList list{Listed(copy, kept), Listed(other, kept)};
    HookedFileSystem fs(NoHook());
    ActionRun run(list, fs, RemovalAction::Trash);
    ASSERT_EQ(run.told.size(), 2u);
    for (const DeletionOutcome& outcome : run.told) {
        EXPECT_TRUE(outcome.deleted) << outcome.reason;
        EXPECT_EQ(outcome.action, RemovalAction::Trash);
    }
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(NamesIn(t.Files()), (std::vector<std::string>{"b c%.txt", "b c%.txt.2"}));
    EXPECT_EQ(StatOf(t.Files("b c%.txt")).st_ino, copyInode) << "moved, not copied";
    EXPECT_EQ(t.InfoFiles(),
              (std::vector<std::string>{"b c%.txt.2.trashinfo", "b c%.txt.trashinfo"}));
    EXPECT_THAT(test::ReadAll(t.Info("b c%.txt.trashinfo")),
                ::testing::MatchesRegex("\\[Trash Info\\]\nPath=" + t.tree.Root() +
                                        "/b%20c%25.txt\nDeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}"
                                        "T[0-9]{2}:[0-9]{2}:[0-9]{2}\n"
                                        "X-Dupsweep-Trashed=true\n"));
    EXPECT_THAT(test::ReadAll(t.Info("b c%.txt.2.trashinfo")),
                HasSubstr("Path=" + t.tree.Root() + "/sub/b%20c%25.txt\n"));
    EXPECT_EQ(NamesIn(t.tree.Root()), (std::vector<std::string>{"a", "sub"}));
}

// A run that ended between an info file and its file left the info file
// alone: the next run that uses the trash removes those of ours (our key)
// without their file, but none that another run holds while its file moves
// in, none whose file is there, and never anyone else's.
TEST(Trash, OurInfoFilesLeftWithoutTheirFileGoAtTheStart) {
    TrashTree t;
    const std::string ours = "[Trash Info]\nPath=/x\nDeletionDate=2026-01-01T00:00:00\n"
                             "X-Dupsweep-Trashed=true\n";
    t.data.Write("Trash/info/orphan.trashinfo", ours);
    t.data.Write("Trash/info/with-file.trashinfo", ours);
    t.data.Write("Trash/files/with-file", "x");
    t.data.Write("Trash/info/in-use.trashinfo", ours);
    t.data.Write("Trash/info/theirs.trashinfo",
                 "[Trash Info]\nPath=/x\nDeletionDate=2026-01-01T00:00:00\n");
    t.data.Write("Trash/info/not-first.trashinfo", "X-Dupsweep-Trashed=true\n[Trash Info]\n");
    const int inUse = open(t.Info("in-use.trashinfo").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inUse, 0);
    ASSERT_EQ(flock(inUse, LOCK_EX), 0);

    const std::string kept = t.tree.Write("a", "same");
    const std::string copy = t.tree.Write("b", "same");
    DuplicateList list{Listed(copy, kept)};
    HookedFileSystem fs(NoHook());
    ActionRun run(list, fs, RemovalAction::Trash);
    close(inUse);
    ASSERT_EQ(run.told.size(), 1u);
    EXPECT_TRUE(run.told[0].deleted) << run.told[0].reason;
    EXPECT_EQ(t.InfoFiles(),
              (std::vector<std::string>{"b.trashinfo", "in-use.trashinfo", "not-first.trashinfo",
                                        "theirs.trashinfo", "with-file.trashinfo"}));
    EXPECT_EQ(NamesIn(t.Files()), (std::vector<std::string>{"b", "with-file"}));
}

// A copy the trash must not take, a trash that cannot be trusted, and a
// move that fails: the copy stays under its name, and no info file is left.
TEST(Trash, WhatCannotGoToTheTrashStaysWithNoInfoFileLeft) {
    const struct {
        const char* name;
        std::function<void(TrashTree&, const std::string& copy)> prepare;
        bool moveFails;
        bool recordFails;
        const char* reason;
    } cases[] = {
        {"another user's copy",
         [](TrashTree&, const std::string& copy) {
             ASSERT_EQ(lchown(copy.c_str(), getuid() + 1, -1), 0);
         },
         false, false, "not trashed: it belongs to another user"},
        {"files/ is a link",
         [](TrashTree& t, const std::string&) {
             std::filesystem::create_directories(t.data.Path("elsewhere"));
             std::filesystem::create_directories(t.Info());
             std::filesystem::create_directory_symlink(t.data.Path("elsewhere"), t.Files());
         },
         false, false, "not trashed: no trash to take it: files is a link or no folder"},
        {"the trash belongs to another user",
         [](TrashTree& t, const std::string&) {
             std::filesystem::create_directories(t.Files());
             ASSERT_EQ(lchown(t.data.Path("Trash").c_str(), getuid() + 1, -1), 0);
         },
         false, false, "belongs to another user"},
        {"the trash may be written by others",
         [](TrashTree& t, const std::string&) {
             std::filesystem::create_directories(t.Files());
             chmod(t.data.Path("Trash").c_str(), 0777);
         },
         false, false, "may be written by others"},
        {"the move fails", [](TrashTree&, const std::string&) {}, true, false,
         "not trashed: No space left on device"},
        {"the record refused", [](TrashTree&, const std::string&) {}, false, true,
         "not trashed: its move to the trash could not be recorded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrashTree t;
        const std::string kept = t.tree.Write("a", "same");
        const std::string copy = t.tree.Write("b", "same");
        const bool needsRoot = std::string(c.name).find("user") != std::string::npos;
        if (needsRoot && getuid() != 0)
            continue; // only root gives files away
        c.prepare(t, copy);
        const ino_t copyInode = StatOf(copy).st_ino;
        DuplicateList list{Listed(copy, kept)};
        HookedFileSystem fs(NoHook());
        if (c.moveFails) {
            fs.SetRemovalFault([](Step step, std::string_view) -> std::optional<SystemError> {
                if (step != Step::RemoveFile)
                    return std::nullopt;
                return SystemError{SystemError::Kind::Other, "No space left on device"};
            });
        }
        ActionRun run(list, fs, RemovalAction::Trash, [&] { return !c.recordFails; });
        ASSERT_FALSE(run.told.empty());
        EXPECT_FALSE(run.told.back().deleted);
        EXPECT_THAT(run.told.back().reason, HasSubstr(c.reason));
        EXPECT_EQ(StatOf(copy).st_ino, copyInode);
        EXPECT_EQ(NamesIn(t.tree.Root()), (std::vector<std::string>{"a", "b"}));
        if (std::filesystem::is_directory(t.Info()) && !std::filesystem::is_symlink(t.Info())) {
            EXPECT_EQ(t.InfoFiles(), std::vector<std::string>{});
        }
    }
}

namespace {

// The Btrfs file system the test command mounts for clones (see
// tests/CMakeLists.txt), or why there is none.
std::optional<std::string> CloningFolder(std::string& why) {
    const char* folder = std::getenv("DUPSWEEP_TEST_CLONING");
    if (!folder) {
        why = "DUPSWEEP_TEST_CLONING names no folder: run it through ctest";
        return std::nullopt;
    }
    const std::string mounted = std::string(folder) + "/mnt";
    struct statfs fs {};
    if (statfs(mounted.c_str(), &fs) == 0 && fs.f_type == BTRFS_SUPER_MAGIC)
        return mounted;
    why = std::filesystem::exists(std::string(folder) + "/why")
              ? test::ReadAll(std::string(folder) + "/why")
              : "no Btrfs file system mounted at " + mounted;
    return std::nullopt;
}

// A memory file system, which shares no blocks, where the machine has one.
std::optional<std::string> MemoryFolder() {
    struct statfs fs {};
    if (statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC)
        return "/dev/shm";
    return std::nullopt;
}

// Even root may not make a file in a folder marked immutable.
void SetImmutable(const std::string& folder, bool on) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0) << folder;
    int flags = 0;
    EXPECT_EQ(ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    EXPECT_EQ(ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
    close(fd);
}

// Lets one more user read the file, through an access control list (the
// system's own binary form of it).
void GiveAccessList(const std::string& path, std::uint32_t reader) {
    struct Entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t kNoId = ~0u;
    const struct {
        std::uint32_t version = 2;
        Entry entries[5];
    } list{2,
           {{0x01, 6, kNoId},   // the owner
            {0x02, 4, reader},  // one more user
            {0x04, 4, kNoId},   // the group
            {0x10, 4, kNoId},   // the mask
            {0x20, 4, kNoId}}}; // the others
    ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", &list, sizeof list, 0), 0)
        << std::strerror(errno);
}

// What a run told of its last file.
struct LastTold {
    bool done = false;
    std::string reason;
};

LastTold LastOf(const ActionRun& run) {
    EXPECT_FALSE(run.told.empty());
    return run.told.empty() ? LastTold{}
                            : LastTold{run.told.back().deleted, run.told.back().reason};
}

// `act` run in a child process whose root has lost the right to give files
// away (CAP_CHOWN), as a run by a user other than root has.
LastTold WithoutCapabilities(std::uint32_t dropped, const std::function<LastTold()>& act) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            _exit(2);
        data[0].effective &= ~dropped;
        if (syscall(SYS_capset, &header, data) != 0)
            _exit(2);
        const LastTold told = act();
        const std::string said = (told.done ? "1" : "0") + told.reason;
        _exit(write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0
                                                                                            : 3);
    }
    close(ends[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed: " << status;
    if (said.empty())
        return {};
    return {said[0] == '1', said.substr(1)};
}

LastTold WithoutTheRightToChown(const std::function<LastTold()>& act) {
    return WithoutCapabilities(1u << CAP_CHOWN, act);
}

} // namespace

// Where a clone cannot be made, or something changes at any step of its
// making, the copy stays with the reason (under its private name only when
// its own name was taken meanwhile), and no clone is left behind. A clone
// that took a write to the kept file made after the last compare would
// hold other bytes than the copy it replaces: it goes.
TEST(Reflink, ARefusalOrARaceAtAnyStepKeepsTheCopyAndLeavesNoClone) {
    std::string why;
    const auto cloning = CloningFolder(why);
    if (!cloning)
        GTEST_SKIP() << why;
    enum class Where { Btrfs, Memory, KeptInMemory };
    // What goes wrong: a race at the step, or something about the copy.
    enum class Race {
        None,
        KeptWritten,
        NameTaken,
        FolderReadOnly,
        RecordRefused,
        NoChownRight,
        AccessList
    };
    const struct {
        const char* name;
        Where where;
        Step step; // where the race happens
        Race race;
        const char* reason;
        std::vector<std::string> left; // "ASIDE" for the copy under its private name
    } cases[] = {
        {"the kept file written between the compare and the clone",
         Where::Btrfs,
         Step::Replace,
         Race::KeptWritten,
         "not cloned: the copy it duplicates changed since the last compare",
         {"a", "b"}},
        {"the copy's name taken before the clone gets it",
         Where::Btrfs,
         Step::RemoveFile,
         Race::NameTaken,
         "not cloned: File exists; it is left as .dupsweep-removing-",
         {"ASIDE", "a", "b"}},
        {"the copy's folder made read-only before the clone",
         Where::Btrfs,
         Step::Replace,
         Race::FolderReadOnly,
         "not cloned: Operation not permitted",
         {"a", "b"}},
        {"the record refused",
         Where::Btrfs,
         Step::Lock,
         Race::RecordRefused,
         "not cloned: its replacement could not be recorded",
         {"a", "b"}},
        {"the copy's owner cannot be given to the clone",
         Where::Btrfs,
         Step::Lock,
         Race::NoChownRight,
         "not cloned: the clone could not be given the owner and group of the copy it replaces "
         "(Operation not permitted)",
         {"a", "b"}},
        {"a copy whose access control list a clone would not carry",
         Where::Btrfs,
         Step::Lock,
         Race::AccessList,
         "not cloned: the copy has an access control list, which its clone would not carry",
         {"a", "b"}},
        {"a file system that shares no blocks",
         Where::Memory,
         Step::Lock,
         Race::None,
         "not cloned: the file system cannot share blocks between these files (Operation not "
         "supported)",
         {"a", "b"}},
        {"the kept file on another file system",
         Where::KeptInMemory,
         Step::Lock,
         Race::None,
         "not cloned: the file system cannot share blocks between these files (Invalid "
         "cross-device link)",
         {"b"}},
    };
    const auto memory = MemoryFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.where != Where::Btrfs && !memory) {
            std::cout << "passed over (no memory file system here): " << c.name << "\n";
            continue;
        }
        if (c.race == Race::NoChownRight && getuid() != 0) {
            std::cout << "passed over (only root can give the copy another owner): " << c.name
                      << "\n";
            continue;
        }
        TempTree tree(c.where == Where::Memory ? *memory : *cloning);
        std::optional<TempTree> away;
        if (c.where == Where::KeptInMemory)
            away.emplace(*memory);
        const std::string content(64 * 1024, 'x'); // more than Btrfs keeps inline
        const std::string kept = (away ? *away : tree).Write("a", content);
        const std::string copy = tree.Write("b", content);
        if (c.race == Race::NoChownRight) {
            ASSERT_EQ(chown(copy.c_str(), 1234, 1234), 0);
        }
        if (c.race == Race::AccessList)
            GiveAccessList(copy, 1234);
        const ino_t copyInode = StatOf(copy).st_ino;
        DuplicateList list{Listed(copy, kept)};
        HookedFileSystem fs([&](Step step, std::string_view, std::string_view) {
            if (step != c.step)
                return;
            if (c.race == Race::KeptWritten)
                std::ofstream(kept, std::ios::app) << "more";
            else if (c.race == Race::NameTaken)
                tree.Write("b", "newcomer");
            else if (c.race == Race::FolderReadOnly)
                SetImmutable(tree.Root(), true);
        });
        const auto act = [&] {
            return LastOf(ActionRun(list, fs, RemovalAction::Reflink,
                                    [&] { return c.race != Race::RecordRefused; }));
        };
        const LastTold told = c.race == Race::NoChownRight ? WithoutTheRightToChown(act) : act();
        if (c.race == Race::FolderReadOnly)
            SetImmutable(tree.Root(), false);
        EXPECT_FALSE(told.done);
        EXPECT_THAT(told.reason, StartsWith(c.reason));
        std::vector<std::string> names = NamesIn(tree.Root());
        for (std::string& name : names) {
            if (name.starts_with(".dupsweep-removing-")) {
                EXPECT_EQ(StatOf(tree.Path(name)).st_ino, copyInode) << "only the copy is aside";
                EXPECT_TRUE(test::ReadAll(tree.Path(name)) == content)
                    << "the copy aside reads the same";
                name = "ASIDE";
            }
        }
        EXPECT_EQ(names, c.left);
        if (c.race == Race::NameTaken) {
            EXPECT_EQ(test::ReadAll(copy), "newcomer");
        } else {
            EXPECT_EQ(StatOf(copy).st_ino, copyInode);
            EXPECT_TRUE(test::ReadAll(copy) == content) << "the copy reads the same";
        }
        EXPECT_TRUE(test::ReadAll(kept) ==
                    (c.race == Race::KeptWritten ? content + "more" : content))
            << "the kept file is as it was, or as written";
    }
}

// A copy in a folder its run may not write to: nothing moves, the copy
// stays with the reason, and the trash keeps no info file. A run by root
// is held to the folder's permissions too.
TEST(Actions, ACopyInAReadOnlyFolderIsKeptWithNothingLeftBehind) {
    const struct {
        RemovalAction action;
        const char* reason;
    } cases[] = {
        {RemovalAction::HardLink, "not linked: Permission denied"},
        {RemovalAction::Trash, "could not be removed: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ActionName(c.action));
        TrashTree t;
        const std::string kept = t.tree.Write("a", "same");
        const std::string copy = t.tree.Write("sub/b", "same");
        const ino_t copyInode = StatOf(copy).st_ino;
        ASSERT_EQ(chmod(t.tree.Path("sub").c_str(), 0555), 0);
        DuplicateList list{Listed(copy, kept)};
        HookedFileSystem fs(NoHook());
        const LastTold told =
            WithoutCapabilities((1u << CAP_DAC_OVERRIDE) | (1u << CAP_FOWNER),
                                [&] { return LastOf(ActionRun(list, fs, c.action)); });
        ASSERT_EQ(chmod(t.tree.Path("sub").c_str(), 0755), 0);
        EXPECT_FALSE(told.done);
        EXPECT_EQ(told.reason, c.reason);
        EXPECT_EQ(NamesIn(t.tree.Path("sub")), std::vector<std::string>{"b"});
        EXPECT_EQ(StatOf(copy).st_ino, copyInode);
        EXPECT_EQ(StatOf(kept).st_nlink, 1u);
        EXPECT_EQ(t.InfoFiles(), std::vector<std::string>{});
    }
}

// A trash that takes no more bytes (here the run may write none, as on a
// full file system): the info file cannot be written, and goes; the copy
// stays under its name.
TEST(Trash, AnInfoFileThatCannotBeWrittenLeavesTheCopyAndNoInfoFile) {
    TrashTree t;
    const std::string kept = t.tree.Write("a", "same");
    const std::string copy = t.tree.Write("b", "same");
    const ino_t copyInode = StatOf(copy).st_ino;
    DuplicateList list{Listed(copy, kept)};
    HookedFileSystem fs(NoHook());
    const LastTold told = WithoutCapabilities(0, [&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        return LastOf(ActionRun(list, fs, RemovalAction::Trash));
    });
    EXPECT_FALSE(told.done);
    EXPECT_EQ(told.reason, "not trashed: File too large");
    EXPECT_EQ(NamesIn(t.tree.Root()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(StatOf(copy).st_ino, copyInode);
    EXPECT_EQ(t.InfoFiles(), std::vector<std::string>{});
}
