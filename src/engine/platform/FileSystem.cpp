// SPDX-License-Identifier: GPL-3.0-or-later
// What every platform's file system and walkers share.
#include "platform/FileSystem.h"

#include "platform/DeviceKind.h"

namespace dupsweep {

bool FileSystem::OpenFile(const FolderHandle& folder, std::string_view name, ReadOnlyFile& file) {
    return file.Open(folder, name);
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

FolderListing FolderWalker::List(const FolderPlace& folder, std::string_view mask, Wanted wanted) {
    FolderListing listing;
    if (const FolderHandle* handle = Reach(folder, listing.error)) {
        listing.entries = handle->List(mask, wanted, listing.error, Stop());
        listing.id = handle->Id();
    }
    return listing;
}

std::optional<FileStamp> FolderWalker::LookupFile(const FolderPlace& folder, std::string_view name,
                                                  SystemError* error) {
    SystemError reachError;
    const FolderHandle* handle = Reach(folder, reachError);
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
    return handle.IsOpen() ? handle.List(mask, wanted, error) : std::vector<DirEntry>();
}

} // namespace dupsweep
