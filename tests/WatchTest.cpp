// SPDX-License-Identifier: GPL-3.0-or-later
#include "timed/Watch.h"
#include "TempTree.h"
#include "platform/TerminationSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>

using namespace dupsweep;
using namespace std::chrono_literals;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

namespace {

// A folder that receives a fresh copy of its one original before every pass,
// and a host that records what the cycle did.
struct WatchedFolder {
    TempTree tree;
    std::string original = tree.Write("a-original", "content");
    int waits = 0;
    int stopAfterWaits = 3;
    std::atomic<bool> stop{false}; // asked from the pass's helper threads too
    std::vector<std::chrono::milliseconds> intervals;
    std::vector<std::string> summaries;
    std::vector<std::string> deleted;

    std::string CopyPath(int n) const { return tree.Path("b-copy" + std::to_string(n)); }

    WatchHost Host() {
        WatchHost host;
        host.Pass.StopRequested = [this] { return stop.load(); };
        host.Wait = [this](std::chrono::milliseconds interval) {
            intervals.push_back(interval);
            if (++waits > stopAfterWaits)
                stop = true;
            else
                tree.Write("b-copy" + std::to_string(waits), "content");
        };
        host.PassDone = [this](const SearchResult& r) { summaries.push_back(r.summary); };
        host.Deleted = [this](const DeletionOutcome& o) {
            if (o.deleted)
                deleted.push_back(o.path);
            return true;
        };
        return host;
    }

    void Run(WatchHost host) { RunWatch({{tree.Root()}, {"*.*"}, false}, 5min, host); }
};

} // namespace

TEST(RunWatch, EachCycleWaitsThenRemovesTheCopiesThatArrived) {
    WatchedFolder folder;
    folder.Run(folder.Host());
    EXPECT_EQ(folder.waits, 4);
    EXPECT_THAT(folder.intervals, ElementsAre(5min, 5min, 5min, 5min));
    EXPECT_THAT(folder.deleted,
                ElementsAre(folder.CopyPath(1), folder.CopyPath(2), folder.CopyPath(3)));
    EXPECT_EQ(folder.summaries.size(), 3u);
    EXPECT_EQ(folder.summaries[0],
              "All scan files=2 All scan files size =14 All test=2 Dubl- 1 Size dubl= 7");
    EXPECT_TRUE(std::filesystem::exists(folder.original));
}

TEST(RunWatch, AStopDuringTheSearchEndsItWithNothingDeleted) {
    WatchedFolder folder;
    WatchHost host = folder.Host();
    host.Pass.ShowProgress = [&](const std::string&) { folder.stop = true; };
    folder.Run(host);
    EXPECT_THAT(folder.summaries, IsEmpty());
    EXPECT_THAT(folder.deleted, IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(folder.CopyPath(1)));
}

TEST(RunWatch, AStopAfterTheLastProgressStepStillDeletesNothing) {
    WatchedFolder folder;
    WatchHost host = folder.Host();
    host.PassDone = [&](const SearchResult&) { folder.stop = true; };
    folder.Run(host);
    EXPECT_THAT(folder.deleted, IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(folder.CopyPath(1)));
}

TEST(RunWatch, AStopDuringTheDeletionFinishesTheFileUnderWayThenEnds) {
    WatchedFolder folder;
    folder.tree.Write("b-extra", "content");
    WatchHost host = folder.Host();
    const DeletionReport record = host.Deleted;
    host.Deleted = [&](const DeletionOutcome& o) {
        folder.stop = true;
        return record(o);
    };
    folder.Run(host);
    EXPECT_THAT(folder.deleted, ElementsAre(folder.CopyPath(1)));
    EXPECT_TRUE(std::filesystem::exists(folder.tree.Path("b-extra")));
    EXPECT_EQ(folder.waits, 1);
}

// The real signals, raised at the exact step: SIGHUP while the first file is
// deleted, and a second one after it, end the cycle the same orderly way.
// In a child process, as the flag a signal sets stays set.
TEST(RunWatch, HangupDuringTheDeletionFinishesTheFileUnderWayThenEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            WatchedFolder folder;
            folder.tree.Write("b-extra", "content");
            CatchTerminationSignals();
            WatchHost host = folder.Host();
            host.Pass.StopRequested = TerminationRequested;
            const DeletionReport record = host.Deleted;
            host.Deleted = [&](const DeletionOutcome& o) {
                std::raise(SIGHUP);
                std::raise(SIGHUP);
                return record(o);
            };
            folder.Run(host);
            const bool onlyTheFirst =
                folder.deleted.size() == 1 && std::filesystem::exists(folder.tree.Path("b-extra"));
            std::exit(onlyTheFirst && folder.waits == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Given folders watched pass after pass, with a change made to the tree
// before each pass (on the wait before it) and, optionally, between the
// first pass and its deletion. `other` receives a fresh copy of its
// original before every pass, so each pass shows that it searched it.
struct PinnedFolders {
    TempTree tree;
    std::string other = tree.MakeDir("other");
    std::string original = tree.Write("other/a-original", "content");
    std::vector<std::function<void()>> beforePass;
    std::function<void()> beforeFirstDeletion;
    std::vector<std::vector<std::string>> failures; // by pass, as the host shows them
    std::vector<std::string> deleted;
    std::vector<std::string> kept;
    std::atomic<bool> stop{false};

    std::string CopyPath(std::size_t n) const {
        return tree.Path("other/b-copy" + std::to_string(n));
    }

    // The folder renamed away, and a link to `target` put in its place.
    void SwapForLink(const std::string& folder, const std::string& target) {
        std::filesystem::rename(tree.Path(folder), tree.Path(folder + ".old"));
        std::filesystem::create_directory_symlink(tree.Path(target), tree.Path(folder));
    }
    std::string NoLongerSearched(const std::string& folder) const {
        return "folder " + tree.Path(folder) +
               " is no longer the folder searched at the first pass";
    }

    void Run(const std::vector<std::string>& folders, bool subfolders) {
        std::vector<std::string> given;
        for (const std::string& folder : folders)
            given.push_back(tree.Path(folder));
        WatchHost host;
        host.Pass.StopRequested = [this] { return stop.load(); };
        host.Wait = [this](std::chrono::milliseconds) {
            const std::size_t pass = failures.size();
            if (pass == beforePass.size()) {
                stop = true;
                return;
            }
            if (beforePass[pass])
                beforePass[pass]();
            tree.Write("other/b-copy" + std::to_string(pass + 1), "content");
            failures.emplace_back();
        };
        host.Pass.ReportFailure = [this](const ReadFailure& f) {
            failures.back().push_back(FailureText(f));
        };
        host.PassDone = [this](const SearchResult& r) {
            EXPECT_EQ(r.unreadableCount, failures.back().size());
            if (failures.size() == 1 && beforeFirstDeletion)
                beforeFirstDeletion();
        };
        host.Deleted = [this](const DeletionOutcome& o) {
            (o.deleted ? deleted : kept).push_back(o.path);
            return true;
        };
        RunWatch({given, {"*.*"}, subfolders}, 5min, host);
    }
};

} // namespace

// A given folder swapped for a link to another folder that holds copies,
// between two passes or between a pass and its deletion: from then on
// nothing in the other folder is searched or deleted, each pass says so,
// and the other given folder is still searched.
TEST(RunWatch, AGivenFolderSwappedForALinkIsNeitherSearchedNorDeletedFrom) {
    const struct {
        const char* name;
        bool subfolders;
        bool beforeFirstDeletion; // else before the second pass
    } cases[] = {
        {"between two passes", false, false},
        {"between two passes, with subfolders", true, false},
        {"between a pass and its deletion", false, true},
        {"between a pass and its deletion, with subfolders", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PinnedFolders f;
        const std::string inboxCopy = f.tree.Path("inbox/b");
        f.tree.Write("inbox/a", "inbox");
        f.tree.Write("inbox/b", "inbox");
        for (const char* name : {"victim/a", "victim/b", "victim/sub/a", "victim/sub/b"})
            f.tree.Write(name, "inbox");
        const auto swap = [&] { f.SwapForLink("inbox", "victim"); };
        f.beforePass = {nullptr, c.beforeFirstDeletion ? nullptr : std::function<void()>(swap)};
        if (c.beforeFirstDeletion)
            f.beforeFirstDeletion = swap;

        f.Run({"inbox", "other"}, c.subfolders);

        EXPECT_THAT(f.failures, ElementsAre(IsEmpty(), ElementsAre(f.NoLongerSearched("inbox"))));
        for (const char* name : {"victim/a", "victim/b", "victim/sub/a", "victim/sub/b"})
            EXPECT_TRUE(std::filesystem::exists(f.tree.Path(name))) << name;
        std::vector<std::string> deleted = {f.CopyPath(1), f.CopyPath(2)};
        if (c.beforeFirstDeletion) {
            // Listed by the first pass, and kept: its folder is another now.
            EXPECT_THAT(f.kept, ElementsAre(inboxCopy));
            EXPECT_TRUE(std::filesystem::exists(f.tree.Path("inbox.old/b")));
        } else {
            deleted.push_back(inboxCopy);
            EXPECT_THAT(f.kept, IsEmpty());
        }
        EXPECT_THAT(f.deleted, UnorderedElementsAreArray(deleted));
        EXPECT_TRUE(std::filesystem::exists(f.original));
    }
}

// A folder that could not be reached at the first pass is pinned at the
// first pass that reaches it, and held to that folder from then on.
TEST(RunWatch, AFolderFirstReachedLaterIsPinnedThen) {
    PinnedFolders f;
    const std::string late = f.tree.Path("late");
    f.tree.Write("victim/a", "late");
    f.tree.Write("victim/b", "late");
    f.beforePass = {nullptr,
                    [&] {
                        f.tree.Write("late/a", "late");
                        f.tree.Write("late/b", "late");
                    },
                    [&] { f.SwapForLink("late", "victim"); }};

    f.Run({"late", "other"}, false);

    EXPECT_THAT(f.failures, ElementsAre(ElementsAre("cannot read folder " + late +
                                                    ": No such file or directory"),
                                        IsEmpty(), ElementsAre(f.NoLongerSearched("late"))));
    EXPECT_THAT(f.deleted, UnorderedElementsAre(f.CopyPath(1), f.CopyPath(2), f.CopyPath(3),
                                                f.tree.Path("late/b")));
    EXPECT_TRUE(std::filesystem::exists(f.tree.Path("victim/b")));
}

// One index across the passes: each reads only the copy that arrived and the
// original it is compared with.
TEST(RunWatch, EachPassReadsOnlyWhatArrivedAndWhatItIsComparedWith) {
    WatchedFolder folder;
    folder.tree.Write("c-other1", "CONTENT");
    folder.tree.Write("c-other2", "contenT");
    // Its clock runs ahead, so that the files just written count as settled.
    MemoryContentIndex index([] { return SystemClockNs() + 10'000'000'000; });
    SearchInputs inputs{{folder.tree.Root()}, {"*.*"}, false};
    inputs.index = &index;
    RunWatch(inputs, 5min, folder.Host());
    EXPECT_THAT(folder.deleted,
                ElementsAre(folder.CopyPath(1), folder.CopyPath(2), folder.CopyPath(3)));
    const std::string later = "All scan files=4 All scan files size =28 All test=4 Dubl- 1 "
                              "Size dubl= 7 Read= 2 Known= 2";
    EXPECT_THAT(folder.summaries,
                ElementsAre("All scan files=4 All scan files size =28 All test=4 Dubl- 1 Size "
                            "dubl= 7",
                            later, later));
}
