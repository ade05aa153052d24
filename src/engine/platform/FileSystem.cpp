// SPDX-License-Identifier: GPL-3.0-or-later
// What every platform's file system and walkers share.
#include "platform/FileSystem.h"

#include "platform/DeviceKind.h"

#include <algorithm>
#include <array>

namespace dupsweep {

// Gives the file system's default answers, which a platform or a test may override, and turns
// folder records into text. A record holds one part of the text and its parent's number, so the
// helpers climb from a folder to its given folder, whose parent is kNoParent. The walker functions
// build on Reach: they get an open handle first, then list or look up through it.
bool FileSystem::OpenFile(const FolderHandle& folder, std::string_view name, ReadOnlyFile& file) {
    return file.Open(folder, name);
}

bool FileSystem::OpensOnceToLookAndRead() {
    return false;
}

bool FileSystem::ReadsInInodeOrder(const FolderId& folder) {
    return folder.Known() && DeviceIsRotational(folder.device);
}

std::optional<SystemError> FileSystem::BeforeRemovalStep(RemovalStep, std::string_view,
                                                         std::string_view) {
    return std::nullopt;
}

// Another run holds a pair only while it compares and removes one copy:
// seconds at most, unless a file is huge and cold.
std::chrono::milliseconds FileSystem::LockPatience() {
    return std::chrono::seconds(30);
}

// The text stays empty and the place points at `records`, so that vector must outlive it.
FolderPlace PlaceOf(const std::vector<FolderRecord>& records, std::uint32_t number) {
    FolderPlace place;
    place.id = records[number].id;
    place.records = &records;
    place.number = number;
    return place;
}

// Sums the parts up the chain without building the text; the chain must end at kNoParent or the
// loop never does.
std::size_t FolderTextLength(const std::vector<FolderRecord>& records, std::uint32_t number) {
    std::size_t length = 0;
    for (std::uint32_t folder = number;; folder = records[folder].parent) {
        length += records[folder].part.size();
        if (records[folder].parent == FolderRecord::kNoParent)
            return length;
    }
}

std::uint32_t RootLengthOf(const std::vector<FolderRecord>& records, std::uint32_t number) {
    std::uint32_t folder = number;
    while (records[folder].parent != FolderRecord::kNoParent)
        folder = records[folder].parent;
    return records[folder].rootLength;
}

// The length is measured first, so that `out` grows at most once. With the parts "/data/"
// (rootLength 5), "a/" and "b/", the length is 10; belowOnly skips 5 and appends "/a/b/".
void AppendFolderText(const std::vector<FolderRecord>& records, std::uint32_t number,
                      std::string& out, bool belowOnly, std::size_t room) {
    // The chain up to the given folder, kept on the thread's stack for the
    // depths most trees have, so that it is walked once.
    constexpr std::size_t kNear = 32;
    std::array<const FolderRecord*, kNear> near;
    std::size_t count = 0;
    std::size_t length = 0;
    const FolderRecord* record = &records[number];
    for (;; record = &records[record->parent]) {
        // Counting goes on past the array's end: a count above kNear tells below that the array
        // lacks the upper folders.
        if (count < kNear)
            near[count] = record;
        ++count;
        length += record->part.size();
        if (record->parent == FolderRecord::kNoParent)
            break;
    }
    // The min keeps the skip within the part, as append and copy throw when they start beyond a
    // string's end.
    const std::size_t skip =
        belowOnly ? std::min<std::size_t>(record->rootLength, record->part.size()) : 0;
    length -= skip;
    out.reserve(out.size() + length + room);
    if (count <= kNear) {
        out.append(near[count - 1]->part, skip);
        // The array runs from the deepest folder up, so it is read backwards to put parents first.
        for (std::size_t level = count - 1; level-- > 0;)
            out.append(near[level]->part);
        return;
    }
    // Deeper: filled from its end, walking up the chain again.
    std::size_t end = out.size() + length;
    // The climb meets the last part first, so the space must exist before parts are copied in from
    // the end.
    out.resize(end);
    for (record = &records[number];; record = &records[record->parent]) {
        if (record->parent == FolderRecord::kNoParent) {
            // Only the given folder's part is shortened by the skip; it lands just where the old
            // text of `out` ended.
            record->part.copy(out.data() + end - (record->part.size() - skip),
                              record->part.size() - skip, skip);
            break;
        }
        end -= record->part.size();
        record->part.copy(out.data() + end, record->part.size());
    }
}

std::string FolderText(const std::vector<FolderRecord>& records, std::uint32_t number) {
    std::string text;
    AppendFolderText(records, number, text);
    return text;
}

FolderListing FolderWalker::List(const FolderPlace& folder, std::string_view mask, Wanted wanted) {
    FolderListing listing;
    // When Reach fails, the listing carries its error, no entries and an unknown id.
    if (const FolderHandle* handle = Reach(folder, listing.error)) {
        listing.entries = handle->List(mask, wanted, listing.error, Stop());
        // The id comes from the opened handle, not from the place, whose own id may be unknown.
        listing.id = handle->Id();
    }
    return listing;
}

std::optional<FileStamp> FolderWalker::LookupFile(const FolderPlace& folder, std::string_view name,
                                                  SystemError* error) {
    SystemError reachError;
    const FolderHandle* handle = Reach(folder, reachError);
    // A folder that can't be reached gives nothing, just as a failed lookup does; only `error`,
    // when passed, tells why.
    if (!handle) {
        if (error)
            *error = std::move(reachError);
        return std::nullopt;
    }
    return handle->LookupFile(name, error);
}

std::vector<DirEntry> ListGivenFolder(const std::string& folder, std::string_view mask,
                                      Wanted wanted) {
    SystemError error;
    const FolderHandle handle = FolderHandle::OpenGiven(folder, error);
    // A folder that can't be opened gives an empty list, like an empty folder.
    return handle.IsOpen() ? handle.List(mask, wanted, error) : std::vector<DirEntry>();
}

} // namespace dupsweep
