// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/Scan.h"
#include "FakeFileSystem.h"
#include "TempTree.h"
#include "pass/FolderHandles.h"
#include "platform/posix/FileSystem.h"

#include <algorithm>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <tuple>
#include <unistd.h>

using namespace dupsweep;
using dupsweep::test::FakeFileSystem;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

struct Recorder {
    std::vector<std::string> texts;
    ProgressFn fn = [this](const std::string& t) { texts.push_back(t); };
};

struct ScanRun {
    ScanLists lists;
    Recorder progress;
    std::vector<std::string> failures; // folder texts
    FolderFailureFn report = [this](const std::string& folder, const SystemError&) {
        failures.push_back(folder);
    };
};

void Scan(FileSystem& fs, const std::string& folder, const std::string& mask, bool subfolders,
          ScanRun& run) {
    const auto walker = fs.Walker();
    const ScanHost host{*walker, run.progress.fn, run.report};
    ScanFolder(folder, mask, run.lists, host);
    if (subfolders)
        ScanSubfolders(folder, mask, run.lists, host);
}

std::vector<std::string> Paths(const ScanLists& lists) {
    std::vector<std::string> paths;
    for (std::uint32_t file = 0; file < lists.ScannedFiles.Count(); ++file)
        paths.push_back(ScannedPath(lists, file));
    return paths;
}

std::vector<std::string> Names(const ScanLists& lists, const std::string& root) {
    std::vector<std::string> names;
    for (const auto& p : Paths(lists))
        names.push_back(p.substr(root.size()));
    return names;
}

// Runs `work` on a thread of its own whose stack holds only `stackBytes`.
void RunOnSmallStack(std::size_t stackBytes, std::function<void()> work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    pthread_t thread;
    const auto run = [](void* work) -> void* {
        (*static_cast<std::function<void()>*>(work))();
        return nullptr;
    };
    const int created = pthread_create(&thread, &attributes, run, &work);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

} // namespace

TEST(Scan, WalksDepthFirstInListingOrder) {
    FakeFileSystem fs;
    fs.AddFile("F/", "a", 1);
    fs.AddFile("F/", "b", 2);
    fs.AddFolder("F/", "S");
    fs.AddFolder("F/", "T");
    fs.AddFile("F/S/", "c", 3);
    fs.AddFolder("F/S/", "U");
    fs.AddFile("F/S/U/", "d", 4);
    fs.AddFile("F/T/", "e", 5);

    ScanRun run;
    Scan(fs, "F/", "*.*", true, run);

    EXPECT_THAT(run.progress.texts,
                ElementsAre("Scan =1  F/a", "Scan =2  F/b", "dir F/", "Scan =3  F/S/c", "dir F/S/",
                            "Scan =4  F/S/U/d", "dir F/", "Scan =5  F/T/e"));
    EXPECT_THAT(Paths(run.lists), ElementsAre("F/a", "F/b", "F/S/c", "F/S/U/d", "F/T/e"));
    // Each folder is recorded by its parent and its own part of the text
    // alone, so that a folder costs the same at any depth.
    using Record = std::tuple<std::string, std::uint32_t, std::uint32_t>;
    std::vector<Record> records;
    for (const FolderRecord& folder : run.lists.Folders)
        records.emplace_back(folder.part, folder.parent, folder.depth);
    constexpr auto kNone = FolderRecord::kNoParent;
    EXPECT_THAT(records, ElementsAre(Record{"F/", kNone, 0}, Record{"F/", kNone, 0},
                                     Record{"S/", 1, 1}, Record{"U/", 2, 2}, Record{"T/", 1, 1}));
    ASSERT_EQ(run.lists.SizeKeys.size(), 5u);
    for (std::int32_t n = 0; n < 5; ++n) {
        EXPECT_EQ(run.lists.SizeKeys[n].fileNumber, n);
        EXPECT_EQ(run.lists.SizeKeys[n].size, static_cast<std::uint64_t>(n + 1));
    }
}

TEST(Scan, EmptyMaskListsNothingButStillWalksEveryFolder) {
    FakeFileSystem fs;
    fs.AddFolder("F/", "A");
    fs.AddFolder("F/", "B");
    fs.AddFile("F/A/", "x", 1);
    ScanRun run;
    Scan(fs, "F/", "", true, run);
    EXPECT_THAT(Paths(run.lists), IsEmpty());
    EXPECT_THAT(run.progress.texts, ElementsAre("dir F/", "dir F/"));
}

TEST(Scan, NumbersRunOnAcrossCalls) {
    FakeFileSystem fs;
    fs.AddFile("A/", "x.txt", 1);
    fs.AddFile("B/", "y.txt", 1);
    ScanRun run;
    Scan(fs, "A/", "*.txt", false, run);
    Scan(fs, "A/", "x.*", false, run); // the same file matched by a second mask
    Scan(fs, "B/", "*.txt", false, run);
    EXPECT_THAT(run.progress.texts,
                ElementsAre("Scan =1  A/x.txt", "Scan =2  A/x.txt", "Scan =3  B/y.txt"));
}

TEST(Scan, ListsOnlyOrdinaryFilesAndEntersOnlyRealFolders) {
    TempTree tree;
    tree.Write(".dotfile", "1");
    tree.Write("plain", "22");
    tree.Write("readonly", "3");
    chmod(tree.Path("readonly").c_str(), 0444);
    tree.Write(".dotdir/inside", "4");   // a dot folder is not entered
    tree.Write("x.txt/inside.txt", "5"); // a folder named like a file
    tree.Write("sub/deep/file.txt", "6");
    ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink(tree.Path("plain").c_str(), tree.Path("filelink").c_str()), 0);
    ASSERT_EQ(symlink(tree.Root().c_str(), tree.Path("sub/loop").c_str()), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = tree.Path("sock");
    if (sockPath.size() < sizeof(addr.sun_path)) {
        std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
        ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    }

    ScanRun run;
    const std::string root = tree.Root() + "/";
    Scan(PosixFileSystem::Instance(), root, "*.*", true, run);
    close(sock);
    EXPECT_THAT(Names(run.lists, root),
                UnorderedElementsAre(".dotfile", "plain", "readonly", "x.txt/inside.txt",
                                     "sub/deep/file.txt"));

    ScanRun txt;
    Scan(PosixFileSystem::Instance(), root, "*.txt", false, txt);
    EXPECT_THAT(Paths(txt.lists), IsEmpty()); // the folder x.txt is no file
}

TEST(Scan, MissingFolderAddsNothingAndIsReported) {
    ScanRun run;
    Scan(PosixFileSystem::Instance(), "/nonexistent-dupsweep-folder/", "*.*", true, run);
    EXPECT_THAT(Paths(run.lists), IsEmpty());
    EXPECT_THAT(run.progress.texts, IsEmpty());
    // Once for its files, once for its subfolders: the pass says it once.
    EXPECT_THAT(run.failures,
                ElementsAre("/nonexistent-dupsweep-folder/", "/nonexistent-dupsweep-folder/"));
}

// A subfolder that cannot be listed is reported and the walk goes on; one
// removed after its parent was listed is not a failure.
TEST(Scan, ReportsFoldersThatCannotBeListedButNotOnesThatVanished) {
    FakeFileSystem fs;
    fs.AddFolder("r/", "denied");
    fs.AddFolder("r/", "vanished");
    fs.AddFolder("r/", "fine");
    fs.AddFile("r/fine/", "f", 1);
    fs.Fail("r/denied/", {SystemError::Kind::Denied, "Permission denied"});
    fs.Fail("r/vanished/", {SystemError::Kind::NotFound, "No such file or directory"});
    ScanRun run;
    Scan(fs, "r/", "*.*", true, run);
    EXPECT_THAT(Paths(run.lists), ElementsAre("r/fine/f"));
    EXPECT_THAT(run.failures, ElementsAre("r/denied/"));
}

TEST(Scan, FolderTextsAreJoinedUnchanged) {
    TempTree tree;
    tree.Write("f", "1");
    ScanRun run;
    Scan(PosixFileSystem::Instance(), tree.Root() + "//", "*.*", false, run);
    EXPECT_THAT(Paths(run.lists), ElementsAre(tree.Root() + "//f"));
    EXPECT_THAT(run.progress.texts, ElementsAre("Scan =1  " + tree.Root() + "//f"));
}

// Paths are held as their folder and name; each comes back byte for byte,
// whatever its bytes and however long it is.
TEST(Scan, EveryPathComesBackByteForByte) {
    TempTree tree;
    const std::string deepFolders = tree.WriteDeep(24, std::string(200, 'z'), "deep", "1");
    tree.Write("latin1-\xe9\xff", "2");
    tree.Write("sub/line\nbreak", "3");
    ScanRun run;
    Scan(PosixFileSystem::Instance(), tree.Root() + "/", "*.*", true, run);
    const std::string root = tree.Root() + "/";
    EXPECT_THAT(Paths(run.lists),
                UnorderedElementsAre(root + deepFolders + "deep", root + "latin1-\xe9\xff",
                                     root + "sub/line\nbreak"));
    EXPECT_GT(root.size() + deepFolders.size(), 4096u); // longer than a path may be
}

// Depth costs no room on the thread's stack: a walk, and the reach of the
// deepest folder again from its records, on a stack that one frame per level
// would overflow many times over (the process would die here).
TEST(Scan, DepthTakesNoRoomOnTheThreadsStack) {
    TempTree tree;
    const std::string deepFolders = tree.WriteDeep(2000, "d", "bottom", "deep");
    tree.Write("top", "top");
    const std::string root = tree.Root() + "/";
    ScanRun run;
    bool reached = false;
    RunOnSmallStack(256 * 1024, [&] {
        Scan(PosixFileSystem::Instance(), root, "*.*", true, run);
        if (run.lists.ScannedFiles.Count() != 2)
            return;
        const std::uint32_t folder = run.lists.ScannedFiles.FolderOf(1);
        FolderHandles handles(run.lists.Folders, 16);
        SystemError error;
        const auto handle = handles.Get(folder, error);
        reached = handle && handle->LookupFile("bottom").has_value();
    });
    EXPECT_THAT(Paths(run.lists), ElementsAre(root + "top", root + deepFolders + "bottom"));
    EXPECT_TRUE(reached);
    EXPECT_TRUE(run.failures.empty());
}
