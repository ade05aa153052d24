// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the Win32 layer only: what an open handle says of its file.

#include "platform/FileStamp.h"
#include "platform/SystemError.h"
#include "platform/win32/OwnedHandle.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dupsweep {

struct FileInfo {
    FileStamp stamp; // identity = volume serial + file ID; size, last write and change time
    unsigned long attributes = 0;

    bool IsFolder() const;
    bool IsLink() const; // any reparse point: a symbolic link, a junction, a mount point
};

// The file's stamp and attributes from its handle, on the volume whose serial
// number is `device`: the one of the folder it was reached through, which a
// name without a reparse point cannot leave. Asks only the file itself,
// which the system answers from the open file; false with the error.
bool ReadFileInfo(const OwnedHandle& handle, std::uint64_t device, FileInfo& info,
                  SystemError& error);

// The same for a handle opened by a path, whose volume is not known yet:
// the volume's serial number is asked for too, which may take long (Wine
// asks a service for it), so it is asked once for a given folder or file,
// never for each file in a folder.
bool ReadFileInfoWithVolume(const OwnedHandle& handle, FileInfo& info, SystemError& error);

// Opens what is at `path` only to look at it, without following a reparse
// point there, and without keeping anyone else from anything.
OwnedHandle OpenToLookAt(const std::wstring& path, SystemError& error);

// The entry `name` of the open folder `folder`, reached through that handle
// and not through a path, with the access, sharing and create options asked
// for; a reparse point is opened as itself. `status` is the system's answer.
OwnedHandle OpenEntry(const OwnedHandle& folder, std::string_view name, unsigned long access,
                      unsigned long sharing, unsigned long options, long& status);

// The same for an ordinary file: a folder is refused, and a failure told as
// an error.
OwnedHandle OpenInFolder(const OwnedHandle& folder, std::string_view name, unsigned long access,
                         unsigned long sharing, SystemError& error);

} // namespace dupsweep
