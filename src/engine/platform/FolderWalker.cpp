// SPDX-License-Identifier: GPL-3.0-or-later
// What every platform's file system and walkers share.
#include "platform/FileSystem.h"

#include "platform/DeviceKind.h"

namespace dupsweep {

// Serves files and folders through open handles: the walker's methods first have Reach turn a
// place into a handle, then pass the work to it. The handle stays the walker's. When Reach fails,
// its error is what the caller gets.
bool FileSystem::OpenFile(const FolderHandle& folder, std::string_view name, ReadOnlyFile& file) {
    return file.Open(folder, name);
}

// An unknown folder id means no, without asking about the device.
bool FileSystem::ReadsInInodeOrder(const FolderId& folder) {
    return folder.Known() && DeviceIsRotational(folder.device);
}

FolderListing FolderWalker::List(const FolderPlace& folder, std::string_view mask, Wanted wanted) {
    FolderListing listing;
    if (const FolderHandle* handle = Reach(folder, listing.error)) {
        // An error here may come with entries, so the id is filled in either way.
        listing.entries = handle->List(mask, wanted, listing.error, Stop());
        listing.id = handle->Id();
    }
    return listing;
}

std::optional<FileStamp> FolderWalker::LookupFile(const FolderPlace& folder, std::string_view name,
                                                  SystemError* error) {
    // Reach needs somewhere to write even when the caller passes no `error`.
    SystemError reachError;
    const FolderHandle* handle = Reach(folder, reachError);
    if (!handle) {
        if (error)
            *error = std::move(reachError);
        return std::nullopt;
    }
    return handle->LookupFile(name, error);
}

FolderHandle::Removal FolderWalker::RemoveFileIfUnchanged(const FolderPlace& folder,
                                                          std::string_view name,
                                                          const FileStamp& expected,
                                                          SystemError& error) {
    const FolderHandle* handle = Reach(folder, error);
    if (!handle)
        return FolderHandle::Removal::Changed;
    return handle->RemoveFileIfUnchanged(name, expected, error);
}

} // namespace dupsweep
