// SPDX-License-Identifier: GPL-3.0-or-later
#include "Watch.h"
#include "TempTree.h"
#include "platform/TerminationSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>

using namespace dupsweep;
using namespace std::chrono_literals;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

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
        host.StopRequested = [this] { return stop.load(); };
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
    host.ShowProgress = [&](const std::string&) { folder.stop = true; };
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
            host.StopRequested = TerminationRequested;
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
