// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/DeletionLog.h"
#include "TempTree.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace dupsweep;
using dupsweep::test::ReadAll;
using dupsweep::test::TempTree;

namespace {

DeletionOutcome Deleted(std::string path, std::string retained,
                        RemovalAction action = RemovalAction::Delete) {
    return {std::move(path), true, {}, std::move(retained), action};
}

} // namespace

// Local time, the deleted path, its copy and what was done, tab-separated: a
// name holding a tab or a line break cannot forge a field or a line.
TEST(DeletionLog, OneEscapedLinePerDeletedFile) {
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t when = 1'797'000'000; // 2026-12-11 14:40:00 UTC
    EXPECT_EQ(DeletionLogLine(when, Deleted("/in/b", "/in/a")),
              "2026-12-11 14:40:00\t/in/b\t/in/a\tdeleted\n");
    EXPECT_EQ(
        DeletionLogLine(when, Deleted("/in/x\ty\n2026-01-01 00:00:00\t/etc", "/in/\xff\\")),
        "2026-12-11 14:40:00\t/in/x\\ty\\n2026-01-01 00:00:00\\t/etc\t/in/\\xff\\\\\tdeleted\n");
    const struct {
        RemovalAction action;
        const char* done;
    } actions[] = {{RemovalAction::Trash, "trashed"},
                   {RemovalAction::HardLink, "linked"},
                   {RemovalAction::Reflink, "cloned"}};
    for (const auto& a : actions)
        EXPECT_EQ(DeletionLogLine(when, Deleted("/in/b", "/in/a", a.action)),
                  "2026-12-11 14:40:00\t/in/b\t/in/a\t" + std::string(a.done) + "\n");
    // A copy removed on arrival says so in a field of its own, after the four.
    DeletionOutcome arrived = Deleted("/in/b", "/in/a");
    arrived.sinceLastChange = std::chrono::milliseconds(2049);
    EXPECT_EQ(DeletionLogLine(when, arrived),
              "2026-12-11 14:40:00\t/in/b\t/in/a\tdeleted\ton arrival, 2.0 s after its last "
              "change\n");
}

TEST(DeletionLog, AppendsDeletedFilesOnlyAndKeepsOneOldLogPastTheLimit) {
    TempTree tree;
    const DeletionLog log(tree.Path("deleted.log"), 100);
    log.Record({"/in/kept", false, "read-only", "/in/a"});
    EXPECT_FALSE(std::filesystem::exists(log.Path()));
    for (int i = 0; i < 4; ++i)
        log.Record(Deleted("/in/copy" + std::to_string(i), "/in/a")); // 44 bytes a line
    EXPECT_EQ(std::filesystem::file_size(log.Path()), 44u);
    EXPECT_EQ(std::filesystem::file_size(log.Path() + ".1"), 3 * 44u);
    EXPECT_NE(ReadAll(log.Path()).find("/in/copy3"), std::string::npos);

    for (int i = 0; i < 3; ++i)
        log.Record(Deleted("/in/later" + std::to_string(i), "/in/a"));
    EXPECT_NE(ReadAll(log.Path() + ".1").find("/in/later1"), std::string::npos)
        << "one old log only: the older one is replaced";
}
