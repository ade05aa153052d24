// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"
#include "platform/ReadOnlyFile.h"
#include "platform/StopCheck.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dupsweep {

// What the content phase found for one candidate of a size group.
struct GroupVerdict {
    enum class Kind : std::uint8_t {
        PassedOver, // could not be read, or the same file as its group's retained one
        Retained,   // first of its content, or alone with it
        Duplicate,  // same bytes as the retained member `retained`
    };
    Kind kind = Kind::PassedOver;
    std::uint32_t retained = 0; // index into the group's members
    FileStamp opened;           // the file as it was when it was read
    // Not read: the content index showed it differs from every other member
    // (`opened` is then its stamp when looked up).
    bool known = false;
};

// A file kept as the first of its content, against which later ones are matched.
struct RetainedFile {
    FileLocation file;
    FileStamp stamp;
    std::uint32_t number = 0; // its caller's number for it
};

enum class Match { NewContent, Duplicate, PassedOver };

// Matches a file (checksummed, same key as every file in `retained`) against
// the retained files of its key in order: its duplicate when its bytes equal
// one (`sameAs` says which), passed over when it is one of them or cannot be
// compared, and new content otherwise. Equal checksum and size alone never
// make a duplicate.
Match MatchRetained(const FileLocation& file, const FileStamp& opened,
                    const std::vector<RetainedFile>& retained, std::size_t& sameAs);

// The most files one group judged as a whole keeps open at once.
constexpr std::size_t kMaxGroupOpenFiles = 128;

// Whether `count` candidates of `size` bytes are judged as a whole: files that
// one read takes whole are held in memory together (16 MiB at most), larger
// ones are kept open while they are compared (`openFiles` at most, itself no
// more than kMaxGroupOpenFiles). Other groups are decided one candidate at a
// time.
bool JudgedAsGroup(std::size_t count, std::uint64_t size, std::size_t openFiles);

// How many bytes of a file of `size` its group reads first: what the first
// digest a content index keeps is of.
std::uint32_t FirstBlockLength(std::uint64_t size);

// Whether a content index shows, before anything is read, that no two files
// of a group of `size` bytes can be equal: it knows every one (`known`, each
// recalled for FirstBlockLength), and each begins unlike every other, by
// the rule JudgeSizeGroup uses. Such a group would be judged all retained,
// unread.
bool KnownToBeginUnlike(std::span<const std::optional<KnownFile>> known, std::uint64_t size);

// Judges the candidates that share one size (files in list order, a group for
// which JudgedAsGroup holds), reading each file once where it can: files whose first
// block differs from every other one's are not read further, two files with
// the same first block are compared side by side, and larger sets of those are
// told apart by checksum and then byte for byte. The first member of each
// content is retained; a member whose bytes equal it is its duplicate. This is
// the same outcome as checksumming them one by one in list order. A stop
// request ends it early, with verdicts that must not be used. A file that
// cannot be opened or read is passed over; any other failure leaves the call.
// Up to `openAhead` members are opened ahead of the one whose first block is
// read, and the system is asked for their first blocks at once, so that a
// cold disk has many reads to serve together; they hold that many more
// descriptors. Where the files give a readOrder, their first blocks are
// read in that order; the verdicts are the same either way. Members whose
// location recalls what a content index knows are left unread where the
// index shows that they begin unlike every other member (GroupVerdict's
// `known`); every pair that may be equal is read and compared.
//
// Threads: it may run on several threads at once, each on its own group;
// the files' openers and `stop` are called on the thread that runs it.
std::vector<GroupVerdict> JudgeSizeGroup(const std::vector<FileLocation>& files, std::uint64_t size,
                                         const StopCheck& stop = {}, std::size_t openAhead = 0);

} // namespace dupsweep
