// SPDX-License-Identifier: GPL-3.0-or-later
#include "timed/InstantRemoval.h"
#include "HookedFileSystem.h"
#include "TempTree.h"
#include "timed/Watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <unistd.h>

using namespace dupsweep;
using namespace std::chrono_literals;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A watched folder followed by the system's own notifications, judged on a
// clock of the test's: time passes only when the test says so.
struct Arrivals {
    TempTree tree;
    TempTree outside; // where copies are made before they are moved in
    std::string why;
    // Needs why to be declared above it: members are initialised in the order of declaration, and
    // the call is handed that string.
    std::unique_ptr<FolderChanges> changes = OpenFolderChanges(why);
    InstantClock::time_point now{};
    std::vector<std::string> removed;
    std::vector<std::chrono::milliseconds> quietFor;
    std::vector<std::string> told;
    std::size_t tries = 0; // removals told, done or not
    std::vector<std::optional<std::chrono::milliseconds>> recordedQuiet; // as each record has it
    // Declared last because its constructor takes changes and a host whose callbacks write to the
    // members above. It is also destroyed first, while those still exist.
    InstantRemoval instant;

    // The settle time is two seconds, which the steps of the clock in the tests are measured
    // against. A test may pass a hooked file system to count opens or to make a removal fail.
    explicit Arrivals(FileSystem& system = SystemFileSystem())
        : instant(*changes, system, Host(), 2s) {}

    // The callbacks capture this, so an Arrivals must stay where it was built and not be moved or
    // copied. Deleted counts each removal told, whatever came of it, while Removed notes the path
    // and how long the file had been quiet.
    InstantHost Host() {
        InstantHost host;
        host.Now = [this] { return now; };
        host.Tell = [this](const std::string& line) { told.push_back(line); };
        host.Deleted = [this](const DeletionOutcome& outcome) {
            ++tries;
            recordedQuiet.push_back(outcome.sinceLastChange);
            return true;
        };
        host.Removed = [this](const DeletionOutcome& outcome, std::chrono::milliseconds quiet) {
            removed.push_back(outcome.path);
            quietFor.push_back(quiet);
        };
        return host;
    }
    // Call it after writing the originals and before the first arrival: the survey takes in what
    // is already there, and later files become known through Notice.
    void Start(bool subfolders = false, std::vector<std::string> masks = {"*.*"}) {
        instant.Survey({{tree.Root()}, std::move(masks), subfolders});
    }
    // What the system told of what the test did: its notifications are
    // queued by the time the call that caused them returns.
    void Notice() {
        // Asks without waiting until a batch comes back empty, as one call need not hand over all
        // that is queued.
        for (auto got = changes->Wait(0ms, -1); !got.empty(); got = changes->Wait(0ms, -1))
            instant.Take(got);
    }
    // Moves the clock and judges at once. A test that adds to now directly lets time pass with no
    // judging in between.
    void After(std::chrono::milliseconds time) {
        now += time;
        instant.JudgeQuiet();
    }
    // Writes the file outside and renames it in, so that it appears whole in one step instead of
    // as a creation followed by writes. Both trees must lie on one file system, as a rename cannot
    // cross to another.
    std::string MoveIn(const std::string& name, const std::string& content) {
        const std::string made = outside.Write(name, content);
        std::filesystem::rename(made, tree.Path(name));
        return tree.Path(name);
    }
};

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

} // namespace

TEST(InstantRemoval, ACopyMovedInGoesOnceQuietForTheSettleTime) {
    Arrivals a;
    // All four files are 7 bytes long, so size cannot tell them apart; two differ from the
    // original only in the case of letters. The original's name sorts before the copy's, which
    // makes the copy the one to go.
    const std::string original = a.tree.Write("a-original", "content");
    const std::string other = a.tree.Write("c-other", "CONTENT");
    a.Start();
    const std::string copy = a.MoveIn("b-copy", "content");
    const std::string differs = a.MoveIn("d-differs", "contenT");
    a.Notice();
    // One millisecond short of the settle time nothing goes; at exactly 2000 ms the file counts as
    // quiet.
    a.After(1999ms);
    EXPECT_THAT(a.removed, IsEmpty());
    a.After(1ms);
    EXPECT_THAT(a.removed, ElementsAre(copy));
    EXPECT_THAT(a.quietFor, ElementsAre(2000ms));
    EXPECT_THAT(a.recordedQuiet, ElementsAre(std::optional(2000ms)));
    EXPECT_FALSE(Exists(copy));
    EXPECT_TRUE(Exists(original) && Exists(other) && Exists(differs));
    EXPECT_EQ(a.instant.Waiting(), 0u);
}

TEST(InstantRemoval, AFileWrittenSlowlyIsJudgedOnlyOnceItsLastWriteSettled) {
    Arrivals a;
    a.tree.Write("a-original", "first half, second half");
    a.Start();
    const std::string copy = a.tree.Path("b-copy");
    const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "first half, ", 12), 12);
    a.Notice();
    // The second write comes at 1500 ms and starts the wait again. The judging at 3000 ms sees
    // only 1500 ms of quiet, and the one at 3500 ms sees the full 2000 ms.
    a.now += 1500ms;
    ASSERT_EQ(write(fd, "second half", 11), 11);
    close(fd);
    a.Notice();
    a.After(1500ms); // two seconds after the first write, not after the last
    EXPECT_THAT(a.removed, IsEmpty());
    a.After(500ms);
    EXPECT_THAT(a.removed, ElementsAre(copy));
}

TEST(InstantRemoval, AFileHeldOpenForWritingWaitsPastTheSettleTimeUntilClosed) {
    Arrivals a;
    a.tree.Write("a-original", "content");
    a.Start();
    const std::string copy = a.tree.Path("b-copy");
    const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "content", 7), 7);
    a.Notice();
    {
        SystemError error;
        const FolderHandle folder = FolderHandle::OpenGiven(a.tree.Root(), error);
        // The wait can be expected only where the system reports a writer. The skip leaves the
        // test at once, so the descriptor is closed first.
        if (a.changes->WritersOf(folder, "b-copy") != Writers::Some) {
            close(fd);
            GTEST_SKIP() << "no read lease can be had here: the settle time alone decides";
        }
    }
    // Judged 2 s and then 12 s after the write, both at or past the settle time: the open
    // descriptor alone holds the file back.
    a.After(2s);
    a.After(10s);
    EXPECT_THAT(a.removed, IsEmpty());
    EXPECT_TRUE(Exists(copy));
    // After the close the test lets another whole settle time pass before it expects the removal.
    close(fd);
    a.Notice();
    a.After(2s);
    EXPECT_THAT(a.removed, ElementsAre(copy));
}

TEST(InstantRemoval, AFolderMadeAfterTheStartIsFollowedAndWhatItHeldJudged) {
    Arrivals a;
    a.tree.Write("a-original", "content");
    a.Start(true);
    const std::string early = a.tree.Write("new/deeper/b-copy", "content");
    a.Notice(); // the folder, followed, then listed: its copy was there before
    // The new folders are followed by now, so this file is told by a notification of its own
    // instead of being found by listing.
    const std::string late = a.tree.Write("new/deeper/c-copy", "content");
    a.Notice();
    a.After(2s);
    EXPECT_THAT(a.removed, ElementsAre(early, late));
    EXPECT_TRUE(Exists(a.tree.Path("a-original")));
}

TEST(InstantRemoval, ACopyRenamedAgainBeforeItSettledIsJudgedUnderItsLastName) {
    Arrivals a;
    a.tree.Write("a-original", "content");
    a.Start();
    a.MoveIn("b-copy", "content");
    a.Notice();
    // The rename comes at 1 s, so the wait under the new name starts there: at 2 s only one second
    // has been quiet, and at 3 s the copy goes.
    a.now += 1s;
    std::filesystem::rename(a.tree.Path("b-copy"), a.tree.Path("c-copy"));
    a.Notice();
    a.After(1s);
    EXPECT_THAT(a.removed, IsEmpty());
    a.After(1s);
    EXPECT_THAT(a.removed, ElementsAre(a.tree.Path("c-copy")));
    // The first name must not stay behind as an entry that waits for a file no longer there.
    EXPECT_EQ(a.instant.Waiting(), 0u);
}

TEST(InstantRemoval, AFolderRemovedAndMadeAgainIsFollowedAgain) {
    Arrivals a;
    a.tree.Write("a-original", "content");
    a.tree.Write("sub/old", "old");
    a.Start(true);
    // The given folder and sub.
    EXPECT_EQ(a.instant.FollowedFolders(), 2u);
    std::filesystem::remove_all(a.tree.Path("sub"));
    a.Notice();
    EXPECT_EQ(a.instant.FollowedFolders(), 1u);
    // The write makes sub anew as well, so the copy can be found only if the new folder is
    // followed or listed.
    const std::string copy = a.tree.Write("sub/b-copy", "content");
    a.Notice();
    a.After(2s);
    EXPECT_THAT(a.removed, ElementsAre(copy));
    EXPECT_EQ(a.instant.FollowedFolders(), 2u);
    // Losing a subfolder is settled by following alone, while the loss of the given folder itself
    // calls for a full pass, as the InstantWatch test shows.
    EXPECT_FALSE(a.instant.FullPassDue());
}

TEST(InstantRemoval, AnArrivalBeforeItsTwinInOrderStaysAndSoDoesTheTwin) {
    Arrivals a;
    const std::string older = a.tree.Write("b-older", "content");
    a.Start();
    // Sorts before b-older, so it is the one to keep by order, although it came later. The older
    // file is not removed in its place either: an arrival never costs a file that was there before
    // it.
    const std::string first = a.MoveIn("a-first", "content");
    a.Notice();
    a.After(2s);
    EXPECT_THAT(a.removed, IsEmpty());
    EXPECT_TRUE(Exists(first) && Exists(older));
    // Later arrivals are judged against it too.
    const std::string later = a.MoveIn("c-later", "content");
    a.Notice();
    a.After(2s);
    EXPECT_THAT(a.removed, ElementsAre(later));
}

TEST(InstantRemoval, ManyArrivalsOfOneSizeReadEachTwinsFirstBytesOnce) {
    std::map<std::string, int, std::less<>> opened;
    // The step hook takes any arguments and does nothing; only the opens for reading are counted.
    test::HookedFileSystem fs(
        [](auto...) {}, [&](std::string_view name, ReadOnlyFile&) { ++opened[std::string(name)]; });
    Arrivals a(fs);
    // Counting from 10 keeps each number at two digits, so "twin 10" and "came 10" are both 7
    // bytes long. Every arrival therefore has all twenty twins as candidates by size, and only the
    // content can rule them out.
    for (int i = 0; i < 20; ++i)
        a.tree.Write("a-" + std::to_string(10 + i), "twin " + std::to_string(10 + i));
    a.Start();
    std::vector<std::string> arrived;
    for (int i = 0; i < 10; ++i)
        arrived.push_back(
            a.MoveIn("z-" + std::to_string(10 + i), "came " + std::to_string(10 + i)));
    const std::string copy = a.MoveIn("z-copy", "twin 15");
    a.Notice();
    a.After(2s);
    EXPECT_THAT(a.removed, ElementsAre(copy));
    for (int i = 0; i < 20; ++i) {
        const std::string twin = "a-" + std::to_string(10 + i);
        // Once for its first bytes; the one equal to the copy again for the
        // compare and the removal's checks.
        if (twin != "a-15") {
            // Eleven arrivals are compared with each twin, so a twin's first bytes must be kept
            // after the first read; otherwise the count would grow with the arrivals.
            EXPECT_EQ(opened[twin], 1) << twin;
        }
    }
    EXPECT_TRUE(std::all_of(arrived.begin(), arrived.end(), Exists));
}

TEST(InstantRemoval, WhatWaitedSinceBeforeAFullPassWaitsNoMore) {
    Arrivals a;
    a.tree.Write("a-original", "content");
    a.Start();
    const std::string copy = a.MoveIn("b-copy", "content");
    a.Notice();
    a.After(1s);
    // Plays a full pass that began at 1 s. The copy has waited since 0 s, so it counts as covered
    // by that pass and is dropped unjudged.
    a.instant.PassedOver(a.now);
    EXPECT_EQ(a.instant.Waiting(), 0u);
    // What changes after the pass began is told again and judged.
    const std::string later = a.MoveIn("c-later", "content");
    a.Notice();
    a.After(2s);
    EXPECT_THAT(a.removed, ElementsAre(later));
    // No real pass ran here, so the copy is still on disk, which shows that the entry was dropped
    // and not judged late.
    EXPECT_TRUE(Exists(copy));
}

TEST(InstantRemoval, ACopyKeptWhenItsRemovalFailedIsNotTriedAgainUntilItChanges) {
    test::HookedFileSystem fs([](auto...) {});
    // Fails the last step only. The earlier ones run for real, so the file has already been set
    // aside when the error comes.
    fs.SetRemovalFault([](auto step, std::string_view) -> std::optional<SystemError> {
        if (step != test::HookedFileSystem::Step::RemoveFile)
            return std::nullopt;
        return SystemError{SystemError::Kind::Other, "Input/output error"};
    });
    Arrivals a(fs);
    a.tree.Write("a-original", "content");
    a.Start();
    const std::string copy = a.MoveIn("b-copy", "content");
    a.Notice();
    a.After(2s);
    // Set aside, then back under its name when the removal failed.
    EXPECT_THAT(a.removed, IsEmpty());
    EXPECT_TRUE(Exists(copy));
    // The exact number of tries is left open; what counts is that it does not grow from here on.
    const std::size_t triesBefore = a.tries;
    EXPECT_GT(triesBefore, 0u);
    // Whatever notifications the setting aside and putting back raised must not make the copy look
    // like a new arrival, so two more rounds of taking and judging are run.
    a.Notice();
    a.After(2s);
    a.Notice();
    a.After(2s);
    EXPECT_EQ(a.tries, triesBefore) << "the same copy was tried again";
    EXPECT_TRUE(Exists(copy));
}

TEST(InstantRemoval, MasksAndSubfoldersAreThoseOfAFullPass) {
    Arrivals a;
    a.tree.Write("a-original.txt", "content");
    a.tree.MakeDir("sub");
    a.Start(false, {"*.txt"});
    // Only the mask keeps this one: its content and folder would both qualify.
    const std::string unmasked = a.MoveIn("b-copy.bin", "content");
    // Only its folder keeps this one: the mask fits, but the survey was asked to leave subfolders
    // out.
    const std::string below = a.tree.Write("sub/b-copy.txt", "content");
    const std::string masked = a.MoveIn("c-copy.txt", "content");
    a.Notice();
    a.After(2s);
    EXPECT_THAT(a.removed, ElementsAre(masked));
    EXPECT_TRUE(Exists(unmasked) && Exists(below));
}

namespace {

// Changes as a test scripts them: each Wait gives the next batch; once
// none is left the watch is asked to stop.
class ScriptedChanges final : public FolderChanges {
  public:
    explicit ScriptedChanges(std::vector<std::vector<FolderChange>> script)
        : m_script(std::move(script)) {}
    // Numbers the folders from 1 in the order they are followed, so a script can name the given
    // folder as 1 before the watch has begun. At the limit it gives -1 and an error, and uses up
    // no number.
    int Follow(const FolderHandle&, SystemError& error) override {
        if (m_followed == mostFollowed) {
            error = {SystemError::Kind::TooManyOpen, "limit reached"};
            return -1;
        }
        return ++m_followed;
    }
    // Gives no place back: the count towards mostFollowed does not go down.
    void Unfollow(int) override {}
    // The end of the script sets stop, which a test's StopRequested can read to end the watch;
    // without that the loop would go on asking.
    std::vector<FolderChange> Wait(std::chrono::milliseconds, int) override {
        if (m_next == m_script.size()) {
            stop = true;
            return {};
        }
        return m_script[m_next++];
    }
    // Answers as a system that cannot tell whether a file has writers, which leaves the settle
    // time to decide alone.
    Writers WritersOf(const FolderHandle&, std::string_view) override { return Writers::Unknown; }

    bool stop = false;
    // Far above what these tests follow; a test lowers it to make Follow fail.
    int mostFollowed = 1000;

  private:
    std::vector<std::vector<FolderChange>> m_script;
    std::size_t m_next = 0;
    int m_followed = 0;
};

} // namespace

TEST(InstantWatch, WhatWasMissedIsAnsweredByAFullPassAtOnce) {
    using Kind = FolderChange::Kind;
    // The number of passes includes the one made at the start, so 1 means that the script caused
    // none and 2 that it caused one.
    struct Case {
        const char* what;
        std::vector<std::vector<FolderChange>> script;
        std::size_t passes;
    };
    // The given folder is the first followed.
    const std::vector<Case> cases = {
        {"nothing", {{}, {}}, 1},
        {"lost", {{{Kind::Lost, -1, ""}}}, 2},
        {"given folder moved away", {{{Kind::Moved, 1, ""}}}, 2},
        {"given folder removed", {{{Kind::Gone, 1, ""}}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        tree.Write("a-original", "content");
        tree.Write("b-copy", "content");
        ScriptedChanges changes(c.script);
        InstantWatch instant{changes};
        std::vector<std::string> told;
        // The clock stands still, so no settle time can run out during the test.
        instant.host.Now = [] { return InstantClock::time_point{}; };
        instant.host.Tell = [&](const std::string& line) { told.push_back(line); };
        std::size_t passes = 0;
        std::vector<std::string> deleted;
        WatchHost host;
        host.Pass.StopRequested = [&] { return changes.stop; };
        host.PassDone = [&](const SearchResult&) { ++passes; };
        host.Deleted = [&](const DeletionOutcome& o) {
            if (o.deleted)
                deleted.push_back(o.path);
            return true;
        };
        host.instant = &instant;
        // With an interval of an hour, a second pass can come only from what the script reports.
        RunWatch({{tree.Root()}, {"*.*"}, false}, 1h, host);
        EXPECT_EQ(passes, c.passes);
        // Each pass beyond the first is announced by one line; the first is not.
        EXPECT_EQ(told.size(), c.passes - 1);
        // The first pass comes at once, not after the interval.
        EXPECT_THAT(deleted, ElementsAre(tree.Path("b-copy")));
    }
}

TEST(InstantRemoval, WithoutALeaseEveryWriteStartsTheSettleTimeAgain) {
    using Kind = FolderChange::Kind;
    TempTree tree;
    tree.Write("a-original", "content");
    ScriptedChanges changes({});
    InstantClock::time_point now{};
    std::vector<std::string> removed;
    InstantHost host;
    host.Now = [&] { return now; };
    host.Removed = [&](const DeletionOutcome& o, std::chrono::milliseconds) {
        removed.push_back(o.path);
    };
    InstantRemoval instant(changes, SystemFileSystem(), host, 2s);
    instant.Survey({{tree.Root()}, {"*.*"}, false});
    const std::string copy = tree.Write("b-copy", "content");
    // The notifications are handed over by hand, with 1 for the given folder, the first one
    // followed. The file itself is real, since judging has to read it.
    instant.Take({{Kind::File, 1, "b-copy"}});
    now += 1500ms;
    instant.Take({{Kind::Written, 1, "b-copy"}});
    now += 1500ms;
    instant.JudgeQuiet();
    EXPECT_THAT(removed, IsEmpty());
    // The write at 1500 ms plus the settle time of 2000 ms, although the file first appeared at 0.
    EXPECT_EQ(instant.NextDue(), InstantClock::time_point{} + 3500ms);
    now += 500ms;
    instant.JudgeQuiet();
    EXPECT_THAT(removed, ElementsAre(copy));
}

TEST(InstantRemoval, ANewFolderThatCannotBeFollowedMakesAFullPassDue) {
    TempTree tree;
    tree.MakeDir("new");
    ScriptedChanges changes({});
    std::vector<std::string> told;
    InstantHost host;
    host.Tell = [&](const std::string& line) { told.push_back(line); };
    InstantRemoval instant(changes, SystemFileSystem(), host, 2s);
    // Has to be set before the survey, which follows the folders: the given one takes the only
    // place and "new" is refused.
    changes.mostFollowed = 1; // the given folder only
    instant.Survey({{tree.Root()}, {"*.*"}, true});
    ASSERT_THAT(told,
                ElementsAre(::testing::HasSubstr("cannot follow folder " + tree.Path("new"))));
    EXPECT_FALSE(instant.FullPassDue()); // the pass just made searched it
    tree.MakeDir("newer");
    // This folder appeared after the survey, so no pass has searched it. Failing to follow it
    // therefore makes a full pass due, unlike the same failure during the survey.
    instant.Take({{FolderChange::Kind::Folder, 1, "newer"}});
    EXPECT_TRUE(instant.FullPassDue());
    EXPECT_THAT(told.back(), ::testing::HasSubstr("newer: limit reached: a full pass now"));
}
