// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FolderHandle.h"
#include "platform/ReadOnlyFile.h"
#include "platform/SystemError.h"

#include <optional>
#include <string>

namespace dupsweep {

// The running user's trash for one file system, laid out so that file
// managers show what is in it and can put it back: each file under files/,
// beside an info file under info/ that says where it was and when it went.
class Trash {
  public:
    // The trash for the files of `folder`: the one in the user's data
    // folder when it lies on the same file system; otherwise the top folder
    // of that file system's .Trash/UID (only a real folder with the sticky
    // bit, not a link) or .Trash-UID (made for the user alone). On Windows
    // the Recycle Bin, where the system's file operation can recycle (not
    // under Wine). Nothing, with the reason, where there is none to use.
    static std::optional<Trash> For(const FolderHandle& folder, SystemError& error);

    // Moves the file set aside under `aside` in `folder` (checked to be
    // `held`) into the trash, as the file `originalPath` removed now: its
    // info file is made first, never over another one, then the file moves
    // in, never over another one and never by copying. False, with nothing
    // moved and no info file left, when it cannot. On Windows the Recycle
    // Bin takes it through the shell, which must open it for deletion:
    // `held` lets go of it for that, and holds it again when it stays.
    bool Take(const FolderHandle& folder, const std::string& aside, const ReadOnlyFile& held,
              const std::string& originalPath, SystemError& error) const;

  private:
    Trash(FolderHandle files, FolderHandle info);

    FolderHandle m_files;
    FolderHandle m_info;
};

// The file's path as an info file of the trash writes it: absolute, each
// byte but letters, digits, "/" and "-._~" as %XX.
std::string TrashInfoPath(const std::string& absolutePath);

} // namespace dupsweep
