// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/SearchPass.h"
#include "HookedFileSystem.h"
#include "TempTree.h"
#include "actions/ListActions.h"
#include "pass/CRC32.h"
#include "platform/posix/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

// GCC says so with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef UNDER_ADDRESS_SANITIZER
#define UNDER_ADDRESS_SANITIZER 0
#endif

using namespace dupsweep;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct Pass {
    SearchResult result;
    std::vector<std::string> progress;
};

Pass RunPass(std::vector<std::string> folders, std::vector<std::string> masks = {"*.*"},
             bool subfolders = false, std::function<void(const std::string&)> onProgress = {}) {
    Pass pass;
    SearchInputs inputs{std::move(folders), std::move(masks), subfolders};
    pass.result = RunSearchPass(inputs, [&](const std::string& text) {
        pass.progress.push_back(text);
        if (onProgress)
            onProgress(text);
    });
    return pass;
}

std::uint32_t Crc(const std::string& bytes) {
    std::uint32_t reg = 0xFFFFFFFFu;
    UpdateCRC32(bytes.data(), static_cast<std::uint32_t>(bytes.size()), reg);
    return ~reg;
}

// Two different 8-byte texts with the same CRC-32, found by a birthday search
// over pseudo-random texts (about 2^16 tries).
std::pair<std::string, std::string> CrcCollision() {
    std::unordered_map<std::uint32_t, std::string> seen;
    std::uint64_t state = 42;
    for (;;) {
        state += 0x9E3779B97F4A7C15ull; // splitmix64
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        std::string text(reinterpret_cast<const char*>(&z), 8);
        const auto [it, fresh] = seen.emplace(Crc(text), text);
        if (!fresh && it->second != text)
            return {it->second, text};
    }
}

} // namespace

TEST(SearchPass, NoFoldersOrNoMasksGiveAnEmptyResult) {
    TempTree tree;
    tree.Write("a", "x");
    tree.Write("b", "x");
    for (const Pass& pass : {RunPass({}), RunPass({tree.Root()}, {})}) {
        EXPECT_THAT(pass.result.duplicates, IsEmpty());
        EXPECT_EQ(pass.result.summary,
                  "All scan files=0 All scan files size =0 All test=0 Dubl- 0 Size dubl= 0");
    }
    // An empty folder text (a blank line of a folder list) names no folder,
    // least of all the root: any step of a scan would end the pass here.
    EXPECT_EQ(RunPass({""}, {"*.*"}, true,
                      [](const std::string& text) { throw std::runtime_error("scanned: " + text); })
                  .result.totals.scannedCount,
              0);
}

TEST(SearchPass, SummaryOfAMixedFolder) {
    TempTree tree;
    tree.Write("a", std::string(90, 'x'));
    tree.Write("b", std::string(90, 'x'));
    tree.Write("c", std::string(50, 'y'));
    tree.Write("d", std::string(50, 'z'));
    tree.Write("e", std::string(100, 'e'));
    tree.Write("f", std::string(120, 'f'));
    tree.Write("g", std::string(20, 'g'));
    const Pass pass = RunPass({tree.Root()});
    EXPECT_EQ(pass.result.summary,
              "All scan files=7 All scan files size = 520 All test=4 Dubl- 1 Size dubl= 90");
    EXPECT_THAT(pass.result.Paths(), ElementsAre(tree.Path("b")));
}

TEST(SearchPass, FirstInCaseBlindOrderIsRetainedAndTheRestListedInOrder) {
    TempTree tree;
    const std::string content(300, 'q');
    tree.Write("c", content);
    tree.Write("B", content);
    tree.Write("a", content);
    tree.Write("single", "unique size");
    const Pass pass = RunPass({tree.Root()});
    EXPECT_THAT(pass.result.Paths(), ElementsAre(tree.Path("B"), tree.Path("c")));
    EXPECT_EQ(pass.result.totals.duplicateSize, 600u);
    EXPECT_EQ(pass.result.summary,
              "All scan files=4 All scan files size = 911 All test=3 Dubl- 2 Size dubl=  600");
    // Each listed file carries what a deletion re-checks later.
    for (const ListedDuplicate& listed : pass.result.duplicates) {
        EXPECT_EQ(listed.retainedPath, tree.Path("a"));
        EXPECT_EQ(listed.stamp.size, 300u);
        EXPECT_FALSE(listed.stamp.SameFile(listed.retainedStamp));
    }
    const std::string dir = tree.Root() + "/";
    EXPECT_THAT(pass.progress, testing::IsSupersetOf({"All=2 Tek- 0Test " + dir + "a",
                                                      "All=2 Tek- 1Test " + dir + "B",
                                                      "All=2 Tek- 2Test " + dir + "c"}));
}

TEST(SearchPass, EqualSizesWithDifferentContentAreNotListed) {
    TempTree tree;
    tree.Write("a", "same size 1");
    tree.Write("b", "same size 2");
    const Pass pass = RunPass({tree.Root()});
    EXPECT_THAT(pass.result.duplicates, IsEmpty());
    EXPECT_EQ(pass.result.totals.candidateCount, 2);
}

TEST(SearchPass, EmptyFilesAreDuplicatesOfEachOther) {
    TempTree tree;
    tree.Write("e1", "");
    tree.Write("e2", "");
    tree.Write("e3", "");
    EXPECT_THAT(RunPass({tree.Root()}).result.Paths(),
                ElementsAre(tree.Path("e2"), tree.Path("e3")));
}

TEST(SearchPass, AFileReachedTwiceIsNeverItsOwnDuplicate) {
    TempTree tree;
    tree.Write("dir/file.txt", "content");
    tree.Write("other/unrelated", "different");
    ASSERT_EQ(link(tree.Path("dir/file.txt").c_str(), tree.Path("dir/hardlink.txt").c_str()), 0);

    // Two masks matching one file; the same folder under two texts; a hard link.
    const Pass twoMasks = RunPass({tree.Path("dir")}, {"*.txt", "file.*"});
    EXPECT_THAT(twoMasks.result.duplicates, IsEmpty());
    EXPECT_EQ(twoMasks.result.totals.scannedCount, 3);
    EXPECT_EQ(twoMasks.result.totals.scannedSize, 21u);

    const Pass twoTexts =
        RunPass({tree.Path("dir"), tree.Path("dir/."), tree.Path("other/../dir")});
    EXPECT_THAT(twoTexts.result.duplicates, IsEmpty());
    EXPECT_EQ(twoTexts.result.totals.candidateCount, 6);
}

// "T", "T/." and "T//" all lead to one folder: each file there is listed once
// at most, also a copy with a second name (a hard link), and counts once.
TEST(SearchPass, OneFileIsListedOnceWhateverReachesIt) {
    TempTree tree;
    tree.Write("T/a", "same");
    tree.Write("T/b", "same");
    ASSERT_EQ(link(tree.Path("T/b").c_str(), tree.Path("T/c").c_str()), 0);
    const std::string t = tree.Path("T");
    const Pass pass = RunPass({t, t + "/.", t + "//"});
    EXPECT_EQ(pass.result.totals.scannedCount, 9);
    ASSERT_EQ(pass.result.duplicates.size(), 1u);
    EXPECT_EQ(pass.result.totals.duplicateCount, 1);
    EXPECT_EQ(pass.result.totals.duplicateSize, 4u);
    struct stat listed {
    }, b{};
    ASSERT_EQ(stat(pass.result.duplicates[0].path.c_str(), &listed), 0);
    ASSERT_EQ(stat(tree.Path("T/b").c_str(), &b), 0);
    EXPECT_EQ(listed.st_ino, b.st_ino);
}

namespace {

// Runs the rest of a test in `folder`, and goes back where it was at the end.
class InFolder {
  public:
    explicit InFolder(const std::string& folder) : m_back(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(m_back); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    std::filesystem::path m_back;
};

} // namespace

// Runs that spell the given folders differently (absolute or relative, with
// "." or "//", through a link to a folder above them) keep the same copy, or
// each could delete the one the other kept. Each shows its own spelling.
TEST(SearchPass, TheKeptCopyDoesNotDependOnHowTheFoldersAreSpelled) {
    TempTree tree;
    tree.Write("T/a/f", "same");
    tree.Write("T/b/f", "same");
    std::filesystem::create_directory_symlink(tree.Path("T"), tree.Path("L"));
    const std::string absolute = tree.Root() + "/";
    const InFolder in(tree.Root());
    const struct {
        std::vector<std::string> folders;
        std::string kept, listed;
    } runs[] = {
        {{absolute + "T/a", "T/b"}, absolute + "T/a/f", "T/b/f"},
        {{"T/a", absolute + "T/b"}, "T/a/f", absolute + "T/b/f"},
        {{absolute + "T/b", "./T/a"}, "./T/a/f", absolute + "T/b/f"},
        {{"T//a", "T/./b"}, "T//a/f", "T/./b/f"},
        {{"T/a", "L/b"}, "T/a/f", "L/b/f"},
        {{"L/b", "T/../L/a/"}, "T/../L/a//f", "L/b/f"},
        {{"L/b", absolute + "L/a"}, absolute + "L/a/f", "L/b/f"},
    };
    for (const auto& run : runs) {
        const Pass pass = RunPass(run.folders);
        ASSERT_EQ(pass.result.duplicates.size(), 1u) << run.folders[0];
        const ListedDuplicate listed = pass.result.duplicates[0];
        EXPECT_EQ(listed.retainedPath, run.kept);
        EXPECT_EQ(listed.path, run.listed);
    }
}

TEST(SearchPass, PathsDifferingOnlyInCaseAreTwoFiles) {
    TempTree tree;
    tree.Write("file.txt", "abc");
    tree.Write("File.txt", "abc");
    const Pass pass = RunPass({tree.Root()});
    EXPECT_EQ(pass.result.totals.candidateCount, 2);
    // The capital sorts first by bytes, so it is the one retained.
    ASSERT_THAT(pass.result.Paths(), ElementsAre(tree.Path("file.txt")));
    EXPECT_EQ(pass.result.duplicates[0].retainedPath, tree.Path("File.txt"));
}

TEST(SearchPass, EqualChecksumAndSizeAloneListNothing) {
    const auto [first, second] = CrcCollision();
    ASSERT_NE(first, second);
    ASSERT_EQ(Crc(first), Crc(second));
    TempTree tree;
    tree.Write("a", first);
    tree.Write("b", second);
    tree.Write("c", second);
    // b differs from a byte for byte, so it is a second retained file of the
    // key; c is a true copy of b.
    const Pass pass = RunPass({tree.Root()});
    ASSERT_THAT(pass.result.Paths(), ElementsAre(tree.Path("c")));
    EXPECT_EQ(pass.result.duplicates[0].retainedPath, tree.Path("b"));
}

TEST(SearchPass, CandidateGoneBeforeItsTurnIsSkippedWithoutProgress) {
    TempTree tree;
    for (const char* name : {"a", "b", "c"})
        tree.Write(name, "same");
    const std::string dir = tree.Root() + "/";
    const Pass pass = RunPass({tree.Root()}, {"*.*"}, false, [&](const std::string& text) {
        if (text == "All=2 Tek- 0Test " + dir + "a")
            unlink(tree.Path("b").c_str());
    });
    EXPECT_THAT(pass.result.Paths(), ElementsAre(tree.Path("c")));
    EXPECT_EQ(pass.progress.back(), "All=2 Tek- 2Test " + dir + "c");
    EXPECT_EQ(std::count_if(pass.progress.begin(), pass.progress.end(),
                            [](const std::string& t) { return t.starts_with("All="); }),
              2);
}

TEST(SearchPass, CandidateThatShrankIsJudgedByItsNewSize) {
    TempTree tree;
    tree.Write("a", "0123456789");
    tree.Write("b", "0123456789");
    tree.Write("c", "0123456789");
    const std::string dir = tree.Root() + "/";
    const Pass pass = RunPass({tree.Root()}, {"*.*"}, false, [&](const std::string& text) {
        if (text.starts_with("All=2 Tek- 0Test ")) {
            ASSERT_EQ(truncate(tree.Path("b").c_str(), 4), 0);
        }
    });
    EXPECT_THAT(pass.result.Paths(), ElementsAre(tree.Path("c")));
    EXPECT_EQ(pass.result.totals.duplicateSize, 10u);
}

TEST(SearchPass, SpecialFilesAndOddNamesAreHandled) {
    TempTree tree;
    const std::string content = "payload";
    tree.Write("plain", content);
    tree.Write("\xff\xfe-not-utf8", content);
    tree.Write("new\nline", content);
    tree.Write("newline", "other!!");
    ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink(tree.Path("plain").c_str(), tree.Path("link").c_str()), 0);
    ASSERT_EQ(symlink(tree.Root().c_str(), tree.Path("loop").c_str()), 0);
    const Pass pass = RunPass({tree.Root()}, {"*.*"}, true);
    EXPECT_EQ(pass.result.totals.scannedCount, 4);
    // Sorted case-blind: "new\nline", "newline", "plain", then the stray bytes.
    EXPECT_THAT(pass.result.Paths(),
                ElementsAre(tree.Path("plain"), tree.Path("\xff\xfe-not-utf8")));
    EXPECT_EQ(pass.result.duplicates[0].retainedPath, tree.Path("new\nline"));
}

TEST(SearchPass, ProgressMayEndThePass) {
    TempTree tree;
    tree.Write("a", "x");
    tree.Write("b", "x");
    struct Stop {};
    EXPECT_THROW(RunPass({tree.Root()}, {"*.*"}, false,
                         [](const std::string& text) {
                             if (text.starts_with("All="))
                                 throw Stop{};
                         }),
                 Stop);
}

TEST(SearchPass, CandidatesOfAFolderMovedBeforeTheirTurnAreSkipped) {
    TempTree tree;
    for (const char* name : {"a/x", "b/x", "b/y", "c/x"})
        tree.Write(name, "same");
    const Pass pass = RunPass({tree.Root()}, {"*.*"}, true, [&](const std::string& text) {
        if (text == "All=3 Tek- 0Test " + tree.Path("a/x"))
            std::filesystem::rename(tree.Path("b"), tree.Path("moved"));
    });
    EXPECT_THAT(pass.result.Paths(), ElementsAre(tree.Path("c/x")));
    EXPECT_EQ(pass.progress.back(), "All=3 Tek- 3Test " + tree.Path("c/x"));
}

// A group of large files that begin alike is held open while it is compared;
// under a low limit on open files it must be judged another way, not lose the
// files it could not open. The pass runs in a child whose limit cannot be
// raised.
TEST(SearchPass, ALowLimitOnOpenFilesLosesNoDuplicate) {
    TempTree tree;
    std::string content(70 * 1024, 'x');
    for (int i = 0; i < 90; ++i) {
        content.back() = i % 3 == 0 ? 'x' : static_cast<char>(i);
        tree.Write("f" + std::to_string(i), content);
    }
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit low{64, 64};
        if (setrlimit(RLIMIT_NOFILE, &low) != 0)
            _exit(1);
        const std::int32_t listed = RunPass({tree.Root()}).result.totals.duplicateCount;
        _exit(write(result[1], &listed, sizeof listed) == sizeof listed ? 0 : 1);
    }
    close(result[1]);
    std::int32_t listed = -1;
    EXPECT_EQ(read(result[0], &listed, sizeof listed), static_cast<ssize_t>(sizeof listed));
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(listed, 29);
}

namespace {

// Moves a folder away and puts a link to another one in its place, as anyone
// who may write to its parent can at any moment.
void SwapForLink(const std::string& folder, const std::string& target) {
    std::filesystem::rename(folder, target + ".away");
    std::filesystem::create_directory_symlink(target, folder);
}

// A folder outside the given one, holding copies of what is inside.
struct TreeWithOutside {
    TempTree tree;
    std::string given = tree.Path("given");
    std::string outside = tree.Path("outside");
    TreeWithOutside() {
        for (const char* name : {"given/a/x", "given/b/x", "outside/x", "outside/y"})
            tree.Write(name, "same");
    }
};

} // namespace

// The walk lists "given", then opens "b": a link put there in between is not followed.
TEST(SearchPass, ASubfolderSwappedForALinkWhileTheWalkRunsLeadsNowhere) {
    TreeWithOutside t;
    bool swapped = false;
    std::mutex swapping; // the listing workers call the hook too: none may list "b" mid-swap
    test::HookedFileSystem fs([&](auto step, std::string_view folder, std::string_view) {
        const std::lock_guard lock(swapping);
        if (step == test::HookedFileSystem::Step::List && folder == t.given + "/b/" &&
            !std::exchange(swapped, true))
            SwapForLink(t.given + "/b", t.outside);
    });
    const SearchResult result = RunSearchPass(
        {{t.given}, {"*.*"}, true}, [](const std::string&) {}, fs);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(result.totals.scannedCount, 1);
    EXPECT_THAT(result.duplicates, IsEmpty());
}

// The scan found given/b/x; before its turn "b" becomes a link to a folder
// with a file of that name. It is not looked up, read or listed there.
TEST(SearchPass, AFolderSwappedForALinkBeforeTheLookupLeadsNowhere) {
    TreeWithOutside t;
    const Pass pass = RunPass({t.given}, {"*.*"}, true, [&](const std::string& text) {
        if (text == "All=1 Tek- 0Test " + t.given + "/a/x")
            SwapForLink(t.given + "/b", t.outside);
    });
    EXPECT_EQ(pass.result.totals.candidateCount, 2);
    EXPECT_THAT(pass.result.duplicates, IsEmpty());
    EXPECT_EQ(pass.progress.back(), "All=1 Tek- 0Test " + t.given + "/a/x");
}

// Below a given folder, depth is bounded by nothing but open folders: copies
// whose paths pass what one path text can hold are found and deleted.
TEST(SearchPass, CopiesBelowAPathLongerThanAPathTextAreFoundAndDeleted) {
    TempTree tree;
    tree.Write("top", "same");
    const std::string deep = tree.WriteDeep(24, std::string(200, 'z'), "copy", "same");
    const std::string deepCopy = tree.Path(deep + "copy");
    ASSERT_GT(deepCopy.size(), 4096u);
    SearchResult pass = RunPass({tree.Root()}, {"*.*"}, true).result;
    ASSERT_THAT(pass.Paths(), ElementsAre(deepCopy));
    std::vector<DeletionOutcome> outcomes;
    RemoveAllListed(pass.duplicates, [&](const DeletionOutcome& o) {
        outcomes.push_back(o);
        return true;
    });
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].deleted) << outcomes[0].reason;
    const Pass after = RunPass({tree.Root()}, {"*.*"}, true);
    EXPECT_EQ(after.result.totals.scannedCount, 1);
    EXPECT_TRUE(std::filesystem::exists(tree.Path("top")));
}

// The list keeps only numbers into a table of the paths it uses; each entry
// must give back its two paths exactly, with places that reach them, however
// many candidates the pass dropped from the table around them.
TEST(SearchPass, ListedAndRetainedPathsComeBackByteForByte) {
    TempTree tree;
    const std::string deep = tree.WriteDeep(24, std::string(200, 'z'), "deep", "one");
    tree.Write("a-latin1-\xe9\xff", "one");
    tree.Write("sub/b-line\nbreak", "two2");
    tree.Write("sub/c-\xc3(", "two2");
    for (int i = 0; i < 20; ++i) // candidates that are never listed: same size, other bytes
        tree.Write("sub/other" + std::to_string(i), "x" + std::to_string(1000 + i));
    const std::string root = tree.Root() + "/";
    const SearchResult pass = RunPass({tree.Root()}, {"*.*"}, true).result;
    struct Expected {
        std::string path, retained;
    };
    const std::vector<Expected> expected{{root + "sub/c-\xc3(", root + "sub/b-line\nbreak"},
                                         {root + deep + "deep", root + "a-latin1-\xe9\xff"}};
    ASSERT_EQ(pass.duplicates.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ListedDuplicate listed = pass.duplicates[i];
        EXPECT_EQ(listed.path, expected[i].path);
        EXPECT_EQ(listed.retainedPath, expected[i].retained);
        EXPECT_EQ(pass.duplicates.Path(i), expected[i].path);
        EXPECT_EQ(pass.duplicates.RetainedPath(i), expected[i].retained);
        EXPECT_EQ(listed.place.FolderOf(listed.path).Root(), tree.Root());
        EXPECT_EQ(listed.retainedPlace.FolderOf(listed.retainedPath).Root(), tree.Root());
        EXPECT_EQ(listed.stamp.size, i == 0 ? 4u : 3u);
    }
    EXPECT_GT(expected[1].path.size(), 4096u);
}

namespace {

// A pass with every host hook recorded: progress, failures and a stop flag
// the test can raise from any step.
struct HostedPass {
    std::vector<std::string> failures; // as the host would show them
    std::atomic<bool> stop{false};
    PassHost host;

    HostedPass() {
        host.ShowProgress = [](const std::string&) {};
        host.ReportFailure = [this](const ReadFailure& f) { failures.push_back(FailureText(f)); };
        host.StopRequested = [this] { return stop.load(); };
    }
    SearchResult Run(const SearchInputs& inputs, FileSystem& fs) {
        return RunSearchPass(inputs, host, fs);
    }
};

test::HookedFileSystem::Hook NoHook() {
    return [](auto, std::string_view, std::string_view) {};
}

} // namespace

// A read that fails, part-way where a file takes more than one read, in each
// way a group of files is judged (read whole, side by side, by checksum) and
// alone: the file is named with the system's reason, passed over, and the
// rest of the pass is done.
TEST(SearchPass, AFailingReadIsReportedAndTheRestListed) {
    struct Case {
        const char* how;
        std::size_t size;
        int copies;
        std::uint64_t failFrom; // offset of the first read that fails
    };
    for (const Case& c :
         {Case{"read whole", 1000, 3, 0}, Case{"side by side", 3 << 20, 3, 1 << 20},
          Case{"by checksum", 3 << 20, 10, 1 << 20}, Case{"alone", 70 << 10, 130, 0}}) {
        TempTree tree;
        const std::string content(c.size, 'q');
        for (int i = 0; i < c.copies; ++i)
            tree.Write("c" + std::to_string(100 + i), content);
        test::HookedFileSystem fs(NoHook(), [&](std::string_view name, ReadOnlyFile& file) {
            if (name != "c101")
                return;
            file.SetReadFault([&](std::uint64_t offset) -> std::optional<SystemError> {
                if (offset < c.failFrom)
                    return std::nullopt;
                return SystemError{SystemError::Kind::Other, "Input/output error"};
            });
        });
        HostedPass pass;
        const SearchResult result = pass.Run({{tree.Root()}, {"*.*"}, false}, fs);
        EXPECT_THAT(pass.failures,
                    ElementsAre("cannot read file " + tree.Path("c101") + ": Input/output error"))
            << c.how;
        EXPECT_EQ(result.unreadableCount, 1u) << c.how;
        EXPECT_EQ(result.totals.duplicateCount, c.copies - 2) << c.how;
    }
}

// A failure no one expects (here, a fault of the file system's wrapper) ends
// the pass with it, wherever the file is read: never a group silently left
// unjudged.
TEST(SearchPass, AnUnexpectedFailureEndsThePassWithIt) {
    struct Case {
        const char* how;
        std::size_t size;
        int copies;
    };
    for (const Case& c : {Case{"group read ahead", 1000, 3}, Case{"alone", 70 << 10, 130}}) {
        TempTree tree;
        for (int i = 0; i < c.copies; ++i)
            tree.Write("c" + std::to_string(100 + i), std::string(c.size, 'q'));
        test::HookedFileSystem fs(NoHook(), [](std::string_view name, ReadOnlyFile&) {
            if (name == "c101")
                throw std::logic_error("a fault in the wrapper");
        });
        HostedPass pass;
        EXPECT_THROW(pass.Run({{tree.Root()}, {"*.*"}, false}, fs), std::logic_error) << c.how;
    }
}

// The scan's listings come from the read-ahead's workers, for every mask and
// given folder: were the scan to walk differently, or the read-ahead stop
// being used, the pass's own thread would list.
TEST(SearchPass, EveryListingOfTheScanIsMadeAhead) {
    TempTree tree;
    for (int i = 0; i < 30; ++i)
        tree.Write("d" + std::to_string(i % 5) + "/s" + std::to_string(i) + "/f.txt", "x");
    tree.Write(".hidden/f.txt", "x");
    tree.Write("other/g.dat", "y");
    const std::thread::id passThread = std::this_thread::get_id();
    std::atomic<int> listings{0}, onPassThread{0};
    test::HookedFileSystem fs(
        [&](test::HookedFileSystem::Step step, std::string_view, std::string_view) {
            if (step != test::HookedFileSystem::Step::List)
                return;
            ++listings;
            if (std::this_thread::get_id() == passThread)
                ++onPassThread;
        });
    HostedPass pass;
    const SearchResult result =
        pass.Run({{tree.Root() + "/d0", tree.Root()}, {"*.txt", "*.dat"}, true}, fs);
    EXPECT_EQ(result.totals.scannedCount, 6 + 30 + 1);
    EXPECT_GT(listings.load(), 80);
    EXPECT_EQ(onPassThread.load(), 0);
}

// A stop asked for in the middle of a long read ends the pass at the next
// block: no file reads another block once the stop is asked for.
TEST(SearchPass, AStopInTheMiddleOfALongReadEndsThePassAtTheNextBlock) {
    for (const int copies : {2, 10}) { // read side by side, and by checksum
        TempTree tree;
        for (int i = 0; i < copies; ++i) {
            const std::string path = tree.Write("big" + std::to_string(i), "");
            std::filesystem::resize_file(path, 256 << 20); // sparse: no disk needed
        }
        HostedPass pass;
        std::atomic<int> reads{0};
        std::atomic<int> readsAfterStop{0};
        test::HookedFileSystem fs(NoHook(), [&](std::string_view, ReadOnlyFile& file) {
            file.SetReadFault([&](std::uint64_t offset) -> std::optional<SystemError> {
                ++reads;
                if (pass.stop)
                    ++readsAfterStop;
                if (offset >= (8 << 20))
                    pass.stop = true;
                return std::nullopt;
            });
        });
        EXPECT_THROW(pass.Run({{tree.Root()}, {"*.*"}, false}, fs), PassStopped) << copies;
        EXPECT_EQ(readsAfterStop, 0) << copies;
        EXPECT_LT(reads, 64) << copies << " files: read far less than their 256 blocks each";
    }
}

// With so few descriptors that the helper threads and the walk's folders
// cannot all hold theirs, nothing is lost and nothing is reported: the pass
// frees what it holds and goes on. In a child process, whose limit it lowers.
TEST(SearchPass, RunningOutOfDescriptorsLosesNothingAndReportsNothing) {
#if UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizers' own checks need descriptors that this test takes away";
#endif
    TempTree tree;
    for (int d = 0; d < 12; ++d) {
        for (int f = 0; f < 3; ++f) {
            const std::string folder = "d" + std::to_string(d) + "/e/";
            tree.Write(folder + "big" + std::to_string(f), std::string(70 << 10, 'a' + f));
            tree.Write(folder + "small" + std::to_string(f), std::string(100, 'a' + f));
        }
    }
    const SearchResult unlimited = RunPass({tree.Root()}, {"*.*"}, true).result;
    ASSERT_EQ(unlimited.totals.duplicateCount, 66);
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Three descriptors above those in use: two files and a folder.
        const int lowestFree = dup(0);
        close(lowestFree);
        const rlimit low{static_cast<rlim_t>(lowestFree + 3), static_cast<rlim_t>(lowestFree + 3)};
        if (setrlimit(RLIMIT_NOFILE, &low) != 0)
            _exit(1);
        HostedPass pass;
        const SearchResult r =
            pass.Run({{tree.Root()}, {"*.*"}, true}, PosixFileSystem::Instance());
        const std::int32_t counts[2] = {r.totals.duplicateCount,
                                        static_cast<std::int32_t>(r.unreadableCount)};
        _exit(write(result[1], counts, sizeof counts) == sizeof counts ? 0 : 1);
    }
    close(result[1]);
    std::int32_t counts[2] = {-1, -1};
    EXPECT_EQ(read(result[0], counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(counts[0], 66) << "listed";
    EXPECT_EQ(counts[1], 0) << "reported";
}

// How far a pass has come: the folders listed, then the bytes of the
// candidates decided, rising to all of them.
TEST(SearchPass, AmountsRiseFromListingToAllTheCandidatesBytes) {
    TempTree tree;
    tree.Write("a/x", "same");
    tree.Write("b/y", "same");
    tree.Write("b/c/z", "12345");
    tree.Write("b/c/w", "54321");
    tree.Write("alone", "no other file has this size");
    std::vector<PassAmount> amounts;
    PassHost host;
    host.ShowProgress = [](const std::string&) {};
    host.ShowAmount = [&](const PassAmount& amount) { amounts.push_back(amount); };
    const SearchResult result = RunSearchPass({{tree.Root()}, {"*.*"}, true}, host);
    ASSERT_FALSE(amounts.empty());
    std::uint64_t folders = 0;
    std::uint64_t done = 0;
    bool content = false;
    for (const PassAmount& a : amounts) {
        if (a.phase == PassAmount::Phase::Listing) {
            EXPECT_FALSE(content) << "listing after the content phase began";
            EXPECT_GE(a.foldersListed, folders);
            folders = a.foldersListed;
        } else {
            content = true;
            EXPECT_EQ(a.bytesTotal, 4u + 4u + 5u + 5u); // the candidates, not the lone file
            EXPECT_GE(a.bytesDone, done);
            done = a.bytesDone;
        }
    }
    EXPECT_EQ(folders, 5u); // the given folder twice (its files, its subfolders), a, b, b/c
    EXPECT_EQ(amounts.back().phase, PassAmount::Phase::Content);
    EXPECT_EQ(amounts.back().bytesDone, amounts.back().bytesTotal);
    EXPECT_EQ(result.totals.candidateCount, 4);
}

// The bytes read of one large file reach the host while it is read, long
// before it is decided: held half-way through the first copy, the pass has
// told the host of about half the bytes, and of none decided. Each copy
// counts once, however often it is read.
TEST(SearchPass, TheBytesReadOfOneLargeFileReachTheHostWhileItIsRead) {
    TempTree t;
    constexpr std::size_t kSize = 8 << 20;
    t.Write("a.bin", std::string(kSize, 'a'));
    t.Write("b.bin", std::string(kSize, 'a'));
    std::mutex mutex;
    std::condition_variable shown;
    std::vector<PassAmount> amounts;
    const auto halfRead = [](const PassAmount& a) {
        return a.phase == PassAmount::Phase::Content && a.bytesRead >= kSize;
    };
    std::atomic<bool> held{false};
    test::HookedFileSystem fs(NoHook(), [&](std::string_view name, ReadOnlyFile& file) {
        if (name != "a.bin")
            return;
        file.SetReadFault([&](std::uint64_t offset) -> std::optional<SystemError> {
            // The reading waits here, on a helper, until the host has heard.
            if (offset >= kSize / 2 + (1 << 20) && !held.exchange(true)) {
                std::unique_lock lock(mutex);
                shown.wait_for(lock, std::chrono::seconds(30), [&] {
                    return std::any_of(amounts.begin(), amounts.end(), halfRead);
                });
            }
            return std::nullopt;
        });
    });
    PassHost host;
    host.ShowProgress = [](const std::string&) {};
    host.ShowAmount = [&](const PassAmount& amount) {
        std::lock_guard lock(mutex);
        amounts.push_back(amount);
        shown.notify_all();
    };
    const SearchResult result = RunSearchPass({{t.Root()}, {"*.bin"}, false}, host, fs);

    ASSERT_EQ(result.duplicates.size(), 1u);
    const auto whileRead = std::find_if(amounts.begin(), amounts.end(), halfRead);
    ASSERT_NE(whileRead, amounts.end());
    EXPECT_EQ(whileRead->bytesDone, 0u);
    EXPECT_EQ(whileRead->BytesReached(), whileRead->bytesRead);
    EXPECT_LT(whileRead->bytesRead, 2 * kSize);
    for (const PassAmount& a : amounts)
        EXPECT_LE(a.bytesRead, 2 * kSize); // the comparison reads nothing twice over
    EXPECT_EQ(amounts.back().BytesReached(), 2 * kSize);
}

// Where a pass opens each file once, for its look at its turn and its read
// (as on Windows), it lists what it lists otherwise, and opens no file
// twice: one read ahead of its turn is looked at through the file the read
// held, one read after its look through the file the look held. The pass
// thread's first look waits for the helpers to have opened every candidate,
// so that each file is read before its turn (but the last one opened, whose
// read may still be under way); a group too large to be judged whole is read
// on the pass thread just after each look.
TEST(SearchPass, WhereEachFileIsOpenedOnceNoFileIsOpenedTwice) {
    struct Case {
        const char* order;
        std::size_t files;
        std::size_t size;
        bool readAhead;
    };
    for (const Case& c : {Case{"read ahead of its turn", 12, 100, true},
                          Case{"read after its look", 130, 70 << 10, false}}) {
        TempTree tree;
        for (std::size_t i = 0; i < c.files; ++i) {
            // Every second file a copy of the one before; alone, all differ.
            const std::size_t content = c.readAhead ? i / 2 : i;
            std::string bytes(c.size, 'a');
            std::snprintf(bytes.data(), bytes.size(), "%zu", content);
            bytes[c.size - 1] = static_cast<char>('a' + content % 26);
            tree.Write("d" + std::to_string(i % 3) + "/f" + std::to_string(100 + i), bytes);
        }
        const std::thread::id passThread = std::this_thread::get_id();
        std::mutex mutex;
        std::condition_variable opened;
        std::unordered_map<std::string, int> opens;
        std::size_t openCount = 0;
        std::string openedLast;
        bool looking = false;
        test::HookedFileSystem fs(
            [&](test::HookedFileSystem::Step step, std::string_view, std::string_view) {
                if (!c.readAhead || step != test::HookedFileSystem::Step::Reach ||
                    std::this_thread::get_id() != passThread)
                    return;
                std::unique_lock lock(mutex);
                opened.wait_for(lock, std::chrono::seconds(30),
                                [&] { return looking || openCount == c.files; });
                looking = true;
            },
            [&](std::string_view name, ReadOnlyFile&) {
                const std::lock_guard lock(mutex);
                ++opens[std::string(name)];
                ++openCount;
                if (!looking)
                    openedLast = name;
                opened.notify_all();
            });
        const SearchInputs inputs{{tree.Root()}, {"*.*"}, true};
        HostedPass twice;
        const SearchResult expected = twice.Run(inputs, PosixFileSystem::Instance());
        fs.SetOpensOnce(true);
        HostedPass once;
        const SearchResult result = once.Run(inputs, fs);
        EXPECT_EQ(result.Paths(), expected.Paths()) << c.order;
        EXPECT_EQ(result.totals.duplicateCount, c.readAhead ? c.files / 2 : 0) << c.order;
        EXPECT_THAT(once.failures, IsEmpty()) << c.order;
        EXPECT_EQ(opens.size(), c.files) << c.order;
        for (const auto& [name, count] : opens) {
            if (!c.readAhead || name != openedLast) {
                EXPECT_EQ(count, 1) << c.order << ": " << name;
            }
        }
    }
}

// A file held open from its read to its turn, or from its look to its read,
// is looked at as it is then: one rewritten meanwhile is passed over, as a
// second open would find it changed. b, read ahead as a copy of a, is
// rewritten before its turn; or b, looked at as unlike a, is rewritten at
// its look to begin as a copy of a, before the helper reads it: the helper
// waits for every look, as it first reads z, looked at last. A byte longer,
// as a rewrite within the clock's granularity may keep the file's times.
TEST(SearchPass, WhereEachFileIsOpenedOnceAFileChangedInBetweenIsPassedOver) {
    for (const bool readFirst : {true, false}) {
        TempTree tree;
        // Read in the order made, as the system numbers them.
        if (!readFirst)
            tree.Write("z", "same bytes");
        tree.Write("a", "same bytes");
        tree.Write("b", readFirst ? "same bytes" : "diff bytes");
        if (readFirst)
            tree.Write("c", "same bytes");
        const std::thread::id passThread = std::this_thread::get_id();
        std::mutex mutex;
        std::condition_variable told;
        bool rewritten = false;
        int reached = 0;
        int looked = 0;
        test::HookedFileSystem fs(
            [&](test::HookedFileSystem::Step step, std::string_view, std::string_view) {
                if (step != test::HookedFileSystem::Step::Reach)
                    return;
                std::unique_lock lock(mutex);
                if (std::this_thread::get_id() != passThread) {
                    if (!readFirst)
                        told.wait_for(lock, std::chrono::seconds(30), [&] { return looked == 3; });
                } else if (readFirst && ++reached == 2) { // b's turn waits for its read
                    told.wait_for(lock, std::chrono::seconds(30), [&] { return rewritten; });
                }
            },
            [&](std::string_view name, ReadOnlyFile&) {
                const std::lock_guard lock(mutex);
                if (std::this_thread::get_id() == passThread) {
                    ++looked;
                    if (!readFirst && name == "b")
                        tree.Write("b", "same bytes!");
                } else if (readFirst && name == "c") { // b was read before c was opened
                    tree.Write("b", "diff bytes!");
                    rewritten = true;
                }
                told.notify_all();
            });
        fs.SetOpensOnce(true);
        HostedPass pass;
        const SearchResult result = pass.Run({{tree.Root()}, {"*.*"}, false}, fs);
        EXPECT_THAT(result.Paths(), ElementsAre(tree.Path(readFirst ? "c" : "z"))) << readFirst;
        EXPECT_THAT(pass.failures, IsEmpty()) << readFirst;
    }
}

// A host that shows no progress gets no texts made, and the same pass: the
// same list and summary, a gone candidate skipped, a stop still heard.
TEST(SearchPass, WithoutAProgressDisplayThePassIsTheSame) {
    TempTree tree;
    for (const char* name : {"a", "b", "c", "sub/d"})
        tree.Write(name, "same");
    tree.Write("e", "diff");
    const SearchInputs inputs{{tree.Root()}, {"*.*"}, true};
    const Pass shown = RunPass({tree.Root()}, {"*.*"}, true);
    HostedPass quiet;
    quiet.host.ShowProgress = {};
    test::HookedFileSystem fs(NoHook());
    const SearchResult result = quiet.Run(inputs, fs);
    EXPECT_THAT(result.Paths(), ::testing::ElementsAreArray(shown.result.Paths()));
    EXPECT_EQ(result.summary, shown.result.summary);
    quiet.stop = true;
    EXPECT_THROW(quiet.Run(inputs, fs), PassStopped);
}
