// SPDX-License-Identifier: GPL-3.0-or-later
// delete as the program runs it, each run in a process of its own (the flag
// a signal sets stays set): a real signal raised at the exact step of the
// search or of a removal, a removal that fails, and a stdout that takes no
// line. Each shows what was printed, what was removed and the last word.

#include "Commands.h"
#include "HookedFileSystem.h"
#include "TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace dupsweep;
using test::HookedFileSystem;
using Step = HookedFileSystem::Step;
using ::testing::EndsWith;
using ::testing::StartsWith;

namespace {

const std::string kSummary =
    "All scan files=4 All scan files size =28 All test=4 Dubl- 3 Size dubl= 21\n";
const std::vector<std::string> kAllNames = {"a-original", "b-copy1", "b-copy2", "b-copy3"};

// Where the child's stdout goes.
enum class Stdout { File, Full, ClosedPipe };

// One original and three copies of it, listed in name order; stdout and
// stderr of the run are kept outside the folder searched.
struct DeleteRun {
    test::TempTree tree;
    test::TempTree scratch;

    DeleteRun() {
        for (const std::string& name : kAllNames)
            tree.Write(name, "content");
    }

    std::string Out() const { return test::ReadAll(scratch.Path("stdout")); }
    std::string Err() const { return test::ReadAll(scratch.Path("stderr")); }

    std::string Lines(const std::vector<std::string>& names) const {
        std::string lines;
        for (const std::string& name : names)
            lines += tree.Path(name) + "\n";
        return lines;
    }

    // The names in the folder: a file set aside and never put back would
    // show here under its private name.
    std::vector<std::string> Left() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tree.Root()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Meant for the child: runs delete on the tree and ends with its status.
    [[noreturn]] void InChild(FileSystem& fs, Stdout out) {
        if (out == Stdout::ClosedPipe) {
            int fds[2];
            if (pipe(fds) != 0)
                std::_Exit(99);
            close(fds[0]);
            dup2(fds[1], 1);
        } else {
            const std::string path = out == Stdout::Full ? "/dev/full" : scratch.Path("stdout");
            dup2(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        }
        dup2(open(scratch.Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        cli::CliOptions options;
        options.command = "delete";
        std::exit(cli::RunDelete(options, {{tree.Root()}, {"*.*"}, false}, fs));
    }
};

} // namespace

// A signal during the search ends it with nothing deleted; during the
// deletion it lets the removal under way finish and be printed, and touches
// no further file. One that comes with the last removal changes nothing.
TEST(DeleteCommand, ASignalEndsItAfterTheStepUnderWay) {
    const struct {
        const char* name;
        int signal;
        Step step;
        const char* file; // whose removal it is raised in; none: any step of the search
        int status;
        std::vector<std::string> deleted;
        std::string err;
    } cases[] = {
        {"during the search",
         SIGINT,
         Step::List,
         "",
         1,
         {},
         "dupsweep-cli: stopped during the search: nothing deleted\n"},
        {"as the first file is removed",
         SIGTERM,
         Step::RemoveFile,
         "b-copy1",
         1,
         {"b-copy1"},
         kSummary + "dupsweep-cli: stopped: 2 listed files not reached\n"},
        {"as the second is set aside",
         SIGHUP,
         Step::SetAside,
         "b-copy2",
         1,
         {"b-copy1", "b-copy2"},
         kSummary + "dupsweep-cli: stopped: 1 listed file not reached\n"},
        {"as the last is removed",
         SIGTERM,
         Step::RemoveFile,
         "b-copy3",
         0,
         {"b-copy1", "b-copy2", "b-copy3"},
         kSummary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteRun run;
        HookedFileSystem fs([&](Step step, std::string_view, std::string_view name) {
            if (step == c.step && (!*c.file || name == c.file))
                std::raise(c.signal);
        });
        EXPECT_EXIT(run.InChild(fs, Stdout::File), ::testing::ExitedWithCode(c.status), "");
        EXPECT_EQ(run.Out(), run.Lines(c.deleted));
        EXPECT_EQ(run.Err(), c.err);
        std::vector<std::string> left;
        for (const std::string& name : kAllNames) {
            if (std::find(c.deleted.begin(), c.deleted.end(), name) == c.deleted.end())
                left.push_back(name);
        }
        EXPECT_EQ(run.Left(), left);
    }
}

// A deleted file's line that cannot be written, to a full disk or a reader
// that went away, keeps that file and every one after it; a removal that
// fails after its line ends the run the same way. The last line says why and
// counts the files not reached.
TEST(DeleteCommand, ALineThatCannotBeWrittenOrARemovalThatFailsEndsIt) {
    const struct {
        const char* name;
        Stdout out;
        bool removalFails;
        bool toFile;         // stdout can be read back
        const char* keptWhy; // on stderr for b-copy1
        const char* stopWhy; // ROOT stands for the folder
    } cases[] = {
        {"stdout on a full disk", Stdout::Full, false, false,
         "not removed: its removal could not be recorded",
         "cannot write to standard output: No space left on device"},
        {"stdout a pipe nobody reads", Stdout::ClosedPipe, false, false,
         "not removed: its removal could not be recorded",
         "cannot write to standard output: Broken pipe"},
        {"the removal fails", Stdout::File, true, true, "could not be removed: Permission denied",
         "ROOT/b-copy1: could not be removed: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteRun run;
        HookedFileSystem fs([](Step, std::string_view, std::string_view) {});
        if (c.removalFails) {
            fs.SetRemovalFault([](Step step, std::string_view name) -> std::optional<SystemError> {
                if (step == Step::RemoveFile && name == "b-copy1")
                    return SystemError{SystemError::Kind::Denied, "Permission denied"};
                return std::nullopt;
            });
        }
        EXPECT_EXIT(run.InChild(fs, c.out), ::testing::ExitedWithCode(1), "");
        if (c.toFile) { // told before the removal, which then failed
            EXPECT_EQ(run.Out(), run.Lines({"b-copy1"}));
        }
        std::string stopWhy = c.stopWhy;
        if (stopWhy.starts_with("ROOT"))
            stopWhy.replace(0, 4, run.tree.Root());
        const std::string err = run.Err();
        EXPECT_THAT(err, StartsWith("dupsweep-cli: kept " + run.tree.Path("b-copy1") + ": " +
                                    c.keptWhy + "\n"));
        EXPECT_THAT(err, EndsWith(kSummary + "dupsweep-cli: stopped (" + stopWhy +
                                  "): 2 listed files not reached\n"));
        EXPECT_EQ(run.Left(), kAllNames);
    }
}
