// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/ContentVerdicts.h"
#include "pass/CRC32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace dupsweep;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Kind = GroupVerdict::Kind;

// Candidates "d/a", "d/b", ... of the given sizes, in list order, with a
// judge that gives the verdicts a test sets out, so that the rules are seen
// at work without a file being read.
struct Rules {
    Candidates candidates;
    SearchResult result;
    std::vector<GroupVerdict> verdicts;          // what the judge gives, for the files it is handed
    std::vector<std::vector<std::string>> asked; // the files of each judging
    ContentVerdicts rules;

    explicit Rules(const std::vector<std::uint64_t>& sizes)
        : candidates(Make(sizes)),
          rules(
              candidates, kMaxGroupOpenFiles,
              [this](std::size_t at) {
                  return FileLocation{candidates.PathAt(at), [](ReadOnlyFile&) { return false; }};
              },
              [this](const std::vector<FileLocation>& files, std::uint64_t) {
                  std::vector<std::string> paths;
                  for (const FileLocation& f : files)
                      paths.push_back(f.path);
                  asked.push_back(paths);
                  return std::vector<GroupVerdict>(verdicts.end() - files.size(), verdicts.end());
              },
              result) {}

    static Candidates Make(const std::vector<std::uint64_t>& sizes) {
        Candidates c;
        c.table->SetFolders({FolderRecord{"d/", 1, FolderRecord::kNoParent, {}}});
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            c.table->Add(0, std::string(1, static_cast<char>('a' + i)));
            c.sizes.push_back(sizes[i]);
            c.order.push_back(static_cast<std::uint32_t>(i));
        }
        c.table->Seal();
        return c;
    }

    std::vector<std::string> Listed() const {
        std::vector<std::string> listed;
        for (const ListedDuplicate& d : result.duplicates)
            listed.push_back(d.path + " of " + d.retainedPath);
        return listed;
    }
};

// A file's stamp: its inode and size.
FileStamp Stamp(std::uint64_t inode, std::uint64_t size = 10) {
    return {1, inode, size, 0, 0};
}

GroupVerdict Verdict(Kind kind, std::uint32_t retained, std::uint64_t inode) {
    return {kind, retained, Stamp(inode)};
}

} // namespace

// Each duplicate is listed at its own turn, in list order, with the retained
// file of its content; the group is judged once, at its first candidate.
TEST(ContentVerdicts, AGroupIsJudgedOnceAndItsDuplicatesListedInOrder) {
    Rules r({10, 10, 10, 10});
    r.verdicts = {Verdict(Kind::Retained, 0, 1), Verdict(Kind::Duplicate, 0, 2),
                  Verdict(Kind::Retained, 2, 3), Verdict(Kind::Duplicate, 0, 4)};
    for (std::size_t at = 0; at < 4; ++at)
        r.rules.Decide(at, Stamp(at + 1));
    EXPECT_THAT(r.asked, ElementsAre(ElementsAre("d/a", "d/b", "d/c", "d/d")));
    EXPECT_THAT(r.Listed(), ElementsAre("d/b of d/a", "d/d of d/a"));
    EXPECT_EQ(r.result.totals.duplicateSize, 20u);
}

// Candidates not found at their turn take no part: the group is judged from
// the first one found, and the verdicts' member numbers count from there.
TEST(ContentVerdicts, TheGroupIsJudgedFromItsFirstFoundCandidate) {
    Rules r({10, 10, 10});
    r.verdicts = {Verdict(Kind::Retained, 0, 2), Verdict(Kind::Duplicate, 0, 3)};
    r.rules.PassOver(0);
    r.rules.Decide(1, Stamp(2));
    r.rules.Decide(2, Stamp(3));
    EXPECT_THAT(r.asked, ElementsAre(ElementsAre("d/b", "d/c")));
    EXPECT_THAT(r.Listed(), ElementsAre("d/c of d/b"));
}

// A candidate that changed since it was read is passed over; when it was the
// retained file, its next duplicate takes its place, and a later path to that
// same file is no duplicate of it.
TEST(ContentVerdicts, ARetainedFileThatChangedHandsOverToItsNextDuplicate) {
    Rules r({10, 10, 10, 10});
    r.verdicts = {Verdict(Kind::Retained, 0, 1), Verdict(Kind::Duplicate, 0, 2),
                  Verdict(Kind::Duplicate, 0, 2), Verdict(Kind::Duplicate, 0, 4)};
    r.rules.Decide(0, FileStamp{1, 1, 10, 5, 5}); // rewritten since it was read
    for (std::size_t at = 1; at < 4; ++at)
        r.rules.Decide(at, r.verdicts[at].opened);
    EXPECT_THAT(r.Listed(), ElementsAre("d/d of d/b"));
}

// A file reached under two paths is listed once.
TEST(ContentVerdicts, AFileIsListedOnceWhateverReachesIt) {
    Rules r({10, 10, 10});
    r.verdicts = {Verdict(Kind::Retained, 0, 1), Verdict(Kind::Duplicate, 0, 2),
                  Verdict(Kind::Duplicate, 0, 2)};
    for (std::size_t at = 0; at < 3; ++at)
        r.rules.Decide(at, r.verdicts[at].opened);
    EXPECT_THAT(r.Listed(), ElementsAre("d/b of d/a"));
}

// Verdicts judged ahead are used only when the group is judged from its
// first candidate; what judging them threw surfaces there.
TEST(ContentVerdicts, VerdictsJudgedAheadAreUsedOnlyFromTheFirstCandidate) {
    {
        Rules r({10, 10});
        r.rules.StoreJudged(0, {Verdict(Kind::Retained, 0, 1), Verdict(Kind::Duplicate, 0, 2)});
        r.rules.Offer(0, nullptr);
        r.rules.Decide(0, Stamp(1));
        r.rules.Decide(1, Stamp(2));
        EXPECT_THAT(r.asked, IsEmpty());
        EXPECT_THAT(r.Listed(), ElementsAre("d/b of d/a"));
    }
    {
        Rules r({10, 10, 10});
        r.rules.StoreJudged(0, {Verdict(Kind::Retained, 0, 1), Verdict(Kind::Duplicate, 0, 2),
                                Verdict(Kind::Duplicate, 0, 3)});
        r.rules.Offer(0, std::make_exception_ptr(std::runtime_error("not used")));
        r.verdicts = {Verdict(Kind::Retained, 0, 2), Verdict(Kind::Retained, 1, 3)};
        r.rules.PassOver(0);
        r.rules.Decide(1, Stamp(2));
        r.rules.Decide(2, Stamp(3));
        EXPECT_THAT(r.asked, ElementsAre(ElementsAre("d/b", "d/c")));
        EXPECT_THAT(r.Listed(), IsEmpty());
    }
    {
        Rules r({10, 10});
        r.rules.Offer(0, std::make_exception_ptr(std::runtime_error("judging failed")));
        EXPECT_THROW(r.rules.Decide(0, Stamp(1)), std::runtime_error);
    }
}

// A candidate whose size changed since the scan is decided on its own, by
// reading it, never by its group's verdicts; one alone with its size needs
// nothing read.
TEST(ContentVerdicts, ACandidateOfAnotherSizeIsDecidedAloneAndOneAloneNotAtAll) {
    Rules r({10, 10, 20});
    r.verdicts = {Verdict(Kind::Retained, 0, 1), Verdict(Kind::Duplicate, 0, 2)};
    EXPECT_THROW(r.rules.Decide(0, Stamp(1, 12)), ChecksumOpenError); // read, and cannot be opened
    r.rules.Decide(2, Stamp(3, 20));
    EXPECT_THAT(r.asked, IsEmpty());
    EXPECT_THAT(r.Listed(), IsEmpty());
}

// A stamp stands for the look at a turn only where the verdicts the turn's
// decision uses are in and show the file known unread: offered and taken
// from the group's first candidate, or judged already from an earlier one.
TEST(ContentVerdicts, OnlyAKnownUnreadVerdictInUseSparesTheLook) {
    GroupVerdict known = Verdict(Kind::Retained, 0, 1);
    known.known = true;
    GroupVerdict knownToo = Verdict(Kind::Retained, 1, 2);
    knownToo.known = true;
    const GroupVerdict read = Verdict(Kind::Retained, 2, 3);
    {
        Rules r({10, 10, 10});
        r.rules.StoreJudged(0, {known, knownToo, read});
        EXPECT_EQ(r.rules.KnownUnread(0), std::nullopt); // not offered: may be judged anew
        r.rules.Offer(0, nullptr);
        EXPECT_EQ(r.rules.KnownUnread(0), Stamp(1));
        EXPECT_EQ(r.rules.KnownUnread(1), std::nullopt); // not judged from its first yet
        r.rules.Decide(0, Stamp(1));
        EXPECT_EQ(r.rules.KnownUnread(1), Stamp(2));
        EXPECT_EQ(r.rules.KnownUnread(2), std::nullopt); // read: looked at its turn
        EXPECT_EQ(r.result.totals.knownCount, 1);
    }
    {
        Rules r({10, 10});
        r.rules.StoreJudged(0, {known, knownToo});
        r.rules.Offer(0, std::make_exception_ptr(std::runtime_error("judging failed")));
        EXPECT_EQ(r.rules.KnownUnread(0), std::nullopt);
    }
    {
        Rules r({10, 20}); // alone with its size: never judged as a group
        EXPECT_EQ(r.rules.KnownUnread(0), std::nullopt);
    }
}
