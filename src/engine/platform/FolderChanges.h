// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FolderHandle.h"
#include "platform/SystemError.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dupsweep {

// One thing the system told of a followed folder.
struct FolderChange {
    enum class Kind {
        File,    // a file arrived or was written: created, linked, moved in, closed after writing
        Written, // a file's bytes changed; it is still being written
        Folder,  // a folder was made or moved in
        FolderLeft, // a folder was moved out, or removed
        Gone,       // the followed folder itself was removed, or its file system unmounted
        Moved,      // the followed folder itself was moved: it may be anywhere now
        Lost,       // the system dropped events: what happened is not known
    };
    Kind kind = Kind::File;
    int watch = -1; // the followed folder's, as Follow gave it; -1 with Lost
    std::string name;
};

// Whether anyone has a file open for writing.
enum class Writers {
    None,    // a read lease could be had, or (Windows) it opens without
             // letting others write: nobody writes
    Some,    // someone has it open for writing
    Unknown, // no lease can be had here (not our file, or the file system has none)
};

// Folders followed for what arrives in them. A folder is followed through
// its open handle, never by its path text, so a folder swapped for another
// meanwhile is not the one followed.
//
// Threads: one thread at a time.
class FolderChanges {
  public:
    virtual ~FolderChanges() = default;
    // Follows the folder; the number its changes carry, or -1 with the
    // reason (Kind::TooManyOpen where the system's limit of followed folders
    // is reached). A folder followed already gives its number again.
    virtual int Follow(const FolderHandle& folder, SystemError& error) = 0;
    virtual void Unfollow(int watch) = 0;
    // What happened since the last call; waits up to `timeout` for
    // something, and no longer once `wake` (a descriptor, -1 for none)
    // becomes readable. Windows has no such descriptor: there `wake` is -1,
    // and a termination request (Ctrl+C, the console closed) ends the wait.
    virtual std::vector<FolderChange> Wait(std::chrono::milliseconds timeout, int wake) = 0;
    // Whether the file of this name in the folder is open for writing by
    // anyone now.
    virtual Writers WritersOf(const FolderHandle& folder, std::string_view name) = 0;
};

// The system's, or nullptr with the reason where it has none yet.
std::unique_ptr<FolderChanges> OpenFolderChanges(std::string& whyNot);

} // namespace dupsweep
