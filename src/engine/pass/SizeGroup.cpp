// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/SizeGroup.h"

#include "pass/CRC32.h"
#include "pass/ContentDigest.h"
#include "pass/FileCompare.h"
#include "pass/ReadBuffer.h"
#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace dupsweep {

namespace {

// Files up to this size are read whole by their first read: a little more
// data costs less than a second read request.
constexpr std::size_t kWholeReadSize = 64 * 1024;
// Of larger files, this much is read first to tell most different files apart.
constexpr std::size_t kProbeSize = 4096;
// Of files compared side by side, this much is asked for before the first is read.
constexpr std::size_t kAskedAhead = 1 << 20;

using Kind = GroupVerdict::Kind;

// Room for the first blocks of one group, kept from group to group so that
// it is neither cleared nor faulted in again each time.
unsigned char* ProbeSpace(std::size_t bytes) {
    return ThisThreadsReadSpace().Room(bytes);
}

struct Member {
    std::unique_ptr<ReadOnlyFile> file; // open while the rest may still be read
    const unsigned char* probe = nullptr;
    bool read = false; // the first block was read
};

// A member whose first block was read: retained until told otherwise; a file
// that the probe read whole is done with.
void RecordProbe(const FileLocation& location, std::size_t m, std::unique_ptr<ReadOnlyFile> file,
                 const unsigned char* probe, std::uint64_t size, std::size_t probeLength,
                 std::vector<Member>& members, std::vector<GroupVerdict>& verdicts) {
    verdicts[m].opened = file->Stamp();
    verdicts[m].kind = Kind::Retained;
    members[m].probe = probe;
    members[m].read = true;
    if (size > probeLength)
        members[m].file = std::move(file);
    else if (location.keep)
        location.keep(std::move(file));
}

// The order the members' first blocks are read in: list order, or, where
// the files tell where they lie, that order (list order among equals).
std::vector<std::size_t> ProbeOrder(const std::vector<FileLocation>& files) {
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (std::any_of(files.begin(), files.end(), [](const FileLocation& f) { return f.readOrder; }))
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return files[a].readOrder < files[b].readOrder;
        });
    return order;
}

// Opens the `wanted` members and reads their first blocks into `probes`, in ProbeOrder.
// Members that cannot be opened or read, or whose size is no longer the
// group's, are passed over. Files read whole by the probe are closed at
// once. When the first block read was not in memory, the group is taken to
// be on a cold disk: members are then opened a window ahead of the one read,
// and the system is asked for their first blocks at once, so that the reads
// wait together, not in turn. True when the group was found cold.
bool ReadProbes(const std::vector<FileLocation>& files, std::uint64_t size, std::size_t probeLength,
                unsigned char* probes, std::vector<Member>& members,
                std::vector<GroupVerdict>& verdicts, const StopCheck& stop, std::size_t openAhead,
                const std::vector<bool>& wanted) {
    std::vector<std::size_t> order = ProbeOrder(files);
    std::erase_if(order, [&](std::size_t m) { return !wanted[m]; });
    std::vector<std::unique_ptr<ReadOnlyFile>> ahead(files.size()); // by member
    std::size_t opened = 0; // members before this place in `order` were opened
    bool cold = false;
    bool told = false; // whether a first read has said if the group is cold
    const auto OpenAhead = [&](std::size_t upTo) {
        for (; opened < std::min(upTo, order.size()); ++opened) {
            const std::size_t m = order[opened];
            auto file = std::make_unique<ReadOnlyFile>();
            if (!files[m].open(*file) || file->Stamp().size != size)
                continue;
            if (cold)
                file->AdviseWillNeed(probeLength);
            ahead[m] = std::move(file);
        }
    };
    for (std::size_t k = 0; k < order.size() && !StopAsked(stop); ++k) {
        const std::size_t m = order[k];
        OpenAhead(k + 1 + (cold ? openAhead : 0));
        std::unique_ptr<ReadOnlyFile> file = std::move(ahead[m]);
        if (!file)
            continue;
        unsigned char* probe = probes + m * probeLength;
        if (!told && openAhead > 0 && probeLength > 0) {
            told = true;
            if (file->ReadIfCached(probe, probeLength) == static_cast<long long>(probeLength)) {
                RecordProbe(files[m], m, std::move(file), probe, size, probeLength, members,
                            verdicts);
                continue;
            }
            cold = true;
            OpenAhead(k + 1 + openAhead);
        }
        if (file->Read(probe, probeLength) != static_cast<long long>(probeLength))
            continue;
        RecordProbe(files[m], m, std::move(file), probe, size, probeLength, members, verdicts);
    }
    return cold;
}

// The digests of the first blocks read, told to the index.
void DigestProbes(const std::vector<FileLocation>& files, std::uint64_t size,
                  std::size_t probeLength, const std::vector<bool>& readNow,
                  const std::vector<Member>& members, const std::vector<GroupVerdict>& verdicts,
                  std::vector<ContentDigest>& digests) {
    for (std::size_t m = 0; m < files.size(); ++m) {
        if (!readNow[m] || !members[m].read)
            continue;
        digests[m] = DigestOf(members[m].probe, probeLength);
        if (files[m].learn)
            files[m].learn(verdicts[m].opened, static_cast<std::uint32_t>(probeLength), digests[m],
                           size <= probeLength ? &digests[m] : nullptr, nullptr);
    }
}

// Of the members the index knows, those whose first block differs from that
// of every other member, known or read (`beginsWith`, null for neither), are
// retained unread; the others are to be read after all (`readLater`). True
// where any are.
bool RetainKnownUnlikeTheRest(std::span<const std::optional<KnownFile>> known,
                              const std::vector<const ContentDigest*>& beginsWith,
                              std::vector<GroupVerdict>& verdicts, std::vector<bool>& readLater) {
    std::unordered_map<std::uint64_t, std::size_t> beginning; // members by first digest
    for (const ContentDigest* digest : beginsWith) {
        if (digest)
            ++beginning[digest->low ^ digest->high];
    }
    bool anyLater = false;
    for (std::size_t m = 0; m < known.size(); ++m) {
        if (!known[m])
            continue;
        if (beginning[known[m]->first.low ^ known[m]->first.high] == 1) {
            verdicts[m].kind = Kind::Retained;
            verdicts[m].opened = known[m]->stamp;
            verdicts[m].known = true;
        } else {
            readLater[m] = true;
            anyLater = true;
        }
    }
    return anyLater;
}

// Reads the first blocks of the members, but for those the index shows to
// begin unlike every other member: they are retained unread. A member the
// index knows whose first block may equal another's is read after all, so
// that bytes, not the index, decide every pair that may be equal. True when
// the group was found cold.
bool ReadKnowingWhatIsKnown(const std::vector<FileLocation>& files, std::uint64_t size,
                            std::size_t probeLength, unsigned char* probes,
                            std::vector<Member>& members, std::vector<GroupVerdict>& verdicts,
                            std::vector<ContentDigest>& digests, const StopCheck& stop,
                            std::size_t openAhead) {
    const auto firstLength = static_cast<std::uint32_t>(probeLength);
    std::vector<std::optional<KnownFile>> known(files.size());
    std::vector<bool> readNow(files.size(), true);
    // Every empty file equals every other: nothing to prove different.
    if (probeLength > 0) {
        for (std::size_t m = 0; m < files.size() && !StopAsked(stop); ++m) {
            if (files[m].recall)
                known[m] = files[m].recall(firstLength);
            if (known[m] && known[m]->stamp.size == size)
                readNow[m] = false;
            else
                known[m].reset();
        }
    }
    bool cold =
        ReadProbes(files, size, probeLength, probes, members, verdicts, stop, openAhead, readNow);
    DigestProbes(files, size, probeLength, readNow, members, verdicts, digests);
    if (std::all_of(readNow.begin(), readNow.end(), [](bool r) { return r; }))
        return cold;

    std::vector<const ContentDigest*> beginsWith(files.size(), nullptr);
    for (std::size_t m = 0; m < files.size(); ++m) {
        if (known[m])
            beginsWith[m] = &known[m]->first;
        else if (members[m].read)
            beginsWith[m] = &digests[m];
    }
    std::vector<bool> readLater(files.size(), false);
    const bool anyLater = RetainKnownUnlikeTheRest(known, beginsWith, verdicts, readLater);
    if (anyLater) {
        cold |= ReadProbes(files, size, probeLength, probes, members, verdicts, stop, openAhead,
                           readLater);
        DigestProbes(files, size, probeLength, readLater, members, verdicts, digests);
    }
    return cold;
}

// Members with the same first block, in list order: one list per distinct
// block. `digests` are those of the members' first blocks.
std::vector<std::vector<std::uint32_t>> ProbeClasses(const std::vector<Member>& members,
                                                     std::size_t probeLength,
                                                     const std::vector<ContentDigest>& digests) {
    std::vector<std::vector<std::uint32_t>> classes;
    std::unordered_multimap<std::uint64_t, std::size_t> byDigest;
    for (std::uint32_t m = 0; m < members.size(); ++m) {
        if (!members[m].read)
            continue;
        const std::uint64_t digest = digests[m].low;
        const auto [from, to] = byDigest.equal_range(digest);
        const auto same = std::find_if(from, to, [&](const auto& entry) {
            return probeLength == 0 || std::memcmp(members[classes[entry.second].front()].probe,
                                                   members[m].probe, probeLength) == 0;
        });
        if (same != to) {
            classes[same->second].push_back(m);
        } else {
            byDigest.emplace(digest, classes.size());
            classes.push_back({m});
        }
    }
    return classes;
}

// Reads the rest of a few open files side by side, one block of each at a
// time, splitting them into runs of equal content as their blocks differ.
// Each run keeps list order; its first file is retained and the others are
// its duplicates. A file that cannot be read to its end is passed over.
void JudgeSideBySide(std::vector<std::uint32_t> cls, std::vector<Member>& members,
                     std::uint64_t left, std::vector<GroupVerdict>& verdicts,
                     const StopCheck& stop) {
    if (left > ReadBuffer().size()) {
        for (std::uint32_t m : cls)
            members[m].file->AdviseSequential();
    }
    std::vector<std::vector<std::uint32_t>> runs{std::move(cls)};
    std::vector<std::uint32_t> slot(members.size()); // which buffer holds a member's block
    while (left > 0 && !runs.empty() && !StopAsked(stop)) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, ReadBuffer().size()));
        std::vector<std::vector<std::uint32_t>> next;
        for (const auto& run : runs) {
            std::vector<std::vector<std::uint32_t>> split;
            std::uint32_t used = 0;
            for (std::uint32_t m : run) {
                slot[m] = used;
                unsigned char* block = ReadBuffer(used).data();
                if (members[m].file->Read(block, want) != static_cast<long long>(want)) {
                    verdicts[m].kind = Kind::PassedOver;
                    continue;
                }
                ++used;
                auto same = std::find_if(split.begin(), split.end(), [&](const auto& part) {
                    return std::memcmp(ReadBuffer(slot[part.front()]).data(), block, want) == 0;
                });
                if (same != split.end()) {
                    same->push_back(m);
                    --used; // its block equals one already held
                } else {
                    split.push_back({m});
                }
            }
            for (auto& part : split)
                if (part.size() > 1)
                    next.push_back(std::move(part));
        }
        runs = std::move(next);
        left -= want;
    }
    for (const auto& run : runs) {
        const FileStamp& retained = verdicts[run.front()].opened;
        for (std::size_t k = 1; k < run.size(); ++k) {
            GroupVerdict& v = verdicts[run[k]];
            v.kind = v.opened.SameFile(retained) ? Kind::PassedOver : Kind::Duplicate;
            v.retained = run.front();
        }
    }
}

// Three or more files that begin alike: checksummed whole, then matched
// byte for byte against the retained files of their checksum, in list order.
void JudgeByChecksum(const std::vector<std::uint32_t>& cls, const std::vector<FileLocation>& files,
                     std::vector<GroupVerdict>& verdicts, const StopCheck& stop) {
    std::unordered_map<std::uint32_t, std::vector<RetainedFile>> retained;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> retainedMember;
    for (std::uint32_t m : cls) {
        if (StopAsked(stop))
            return;
        GroupVerdict& v = verdicts[m];
        std::uint32_t crc = 0;
        std::int16_t readError = 0;
        FileStamp opened;
        try {
            FileCRC32(files[m], crc, readError, &opened);
        } catch (const ChecksumOpenError&) {
            readError = 1; // gone, or reported where it failed
        }
        if (readError != 0 || opened != v.opened) {
            v.kind = Kind::PassedOver;
            continue;
        }
        auto& retainedFiles = retained[crc];
        std::size_t sameAs = 0;
        switch (MatchRetained(files[m], opened, retainedFiles, sameAs)) {
        case Match::Duplicate:
            v.kind = Kind::Duplicate;
            v.retained = retainedMember[crc][sameAs];
            break;
        case Match::PassedOver:
            v.kind = Kind::PassedOver;
            break;
        case Match::NewContent:
            retainedFiles.push_back({files[m], opened});
            retainedMember[crc].push_back(m);
            break;
        }
    }
}

} // namespace

std::uint32_t FirstBlockLength(std::uint64_t size) {
    return size <= kWholeReadSize ? static_cast<std::uint32_t>(size) : kProbeSize;
}

bool KnownToBeginUnlike(std::span<const std::optional<KnownFile>> known, std::uint64_t size) {
    // Every empty file equals every other: nothing to prove different.
    if (FirstBlockLength(size) == 0 || known.size() < 2)
        return false;
    std::vector<const ContentDigest*> beginsWith(known.size(), nullptr);
    for (std::size_t m = 0; m < known.size(); ++m) {
        if (!known[m] || known[m]->stamp.size != size)
            return false;
        beginsWith[m] = &known[m]->first;
    }
    std::vector<GroupVerdict> verdicts(known.size());
    std::vector<bool> readLater(known.size(), false);
    return !RetainKnownUnlikeTheRest(known, beginsWith, verdicts, readLater);
}

bool JudgedAsGroup(std::size_t count, std::uint64_t size, std::size_t openFiles) {
    constexpr std::uint64_t kMaxHeldBytes = 16 << 20;
    return size <= kWholeReadSize ? count * size <= kMaxHeldBytes
                                  : count <= std::min(openFiles, kMaxGroupOpenFiles);
}

Match MatchRetained(const FileLocation& file, const FileStamp& opened,
                    const std::vector<RetainedFile>& retained, std::size_t& sameAs) {
    for (const RetainedFile& original : retained) {
        if (original.stamp.SameFile(opened))
            return Match::PassedOver; // the same file reached twice: never its own duplicate
    }
    for (std::size_t k = 0; k < retained.size(); ++k) {
        switch (CompareFiles(file, opened, retained[k].file, retained[k].stamp)) {
        case Comparison::Same:
            sameAs = k;
            return Match::Duplicate;
        case Comparison::Failed:
            return Match::PassedOver;
        case Comparison::Different:
            break;
        }
    }
    return Match::NewContent;
}

namespace {

// Asks the system at once for the start of every file that is read side by
// side, so that a cold disk reads them together while the first are compared.
void AskForWhatIsReadSideBySide(const std::vector<std::vector<std::uint32_t>>& classes,
                                std::vector<Member>& members, std::uint64_t size,
                                std::size_t probeLength) {
    if (size <= probeLength)
        return;
    const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(size, kAskedAhead));
    for (const std::vector<std::uint32_t>& cls : classes) {
        if (cls.size() < 2 || cls.size() > kReadBufferCount)
            continue;
        for (std::uint32_t m : cls)
            members[m].file->AdviseWillNeed(bytes);
    }
}

} // namespace

std::vector<GroupVerdict> JudgeSizeGroup(const std::vector<FileLocation>& files, std::uint64_t size,
                                         const StopCheck& stop, std::size_t openAhead) {
    std::vector<GroupVerdict> verdicts(files.size());
    const std::size_t probeLength = FirstBlockLength(size);
    unsigned char* probes = ProbeSpace(files.size() * probeLength);
    std::vector<Member> members(files.size());
    std::vector<ContentDigest> digests(files.size());
    const bool cold = ReadKnowingWhatIsKnown(files, size, probeLength, probes, members, verdicts,
                                             digests, stop, openAhead);

    std::vector<std::vector<std::uint32_t>> classes = ProbeClasses(members, probeLength, digests);
    if (cold)
        AskForWhatIsReadSideBySide(classes, members, size, probeLength);
    for (std::vector<std::uint32_t>& cls : classes) {
        // A later path to the retained file itself is passed over, never listed.
        const std::uint32_t first = cls.front();
        std::erase_if(cls, [&](std::uint32_t m) {
            if (m == first || !verdicts[m].opened.SameFile(verdicts[first].opened))
                return false;
            verdicts[m].kind = Kind::PassedOver;
            return true;
        });
        if (cls.size() < 2)
            continue;
        if (size <= probeLength) {
            // The first block was the whole file: equal blocks, equal files.
            for (std::size_t k = 1; k < cls.size(); ++k) {
                verdicts[cls[k]].kind = Kind::Duplicate;
                verdicts[cls[k]].retained = first;
            }
        } else if (cls.size() <= kReadBufferCount) {
            JudgeSideBySide(std::move(cls), members, size - probeLength, verdicts, stop);
        } else {
            JudgeByChecksum(cls, files, verdicts, stop);
        }
    }
    for (std::size_t m = 0; m < files.size(); ++m) {
        if (members[m].file && files[m].keep)
            files[m].keep(std::move(members[m].file));
    }
    return verdicts;
}

} // namespace dupsweep
