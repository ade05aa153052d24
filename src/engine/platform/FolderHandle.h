// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"
#include "platform/StopCheck.h"
#include "platform/SystemError.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dupsweep {

enum class EntryKind { File, Directory };

struct DirEntry {
    std::string name;
    EntryKind kind = EntryKind::File;
    std::uint64_t size = 0;
    std::uint64_t inode = 0; // of a file: the system's number for it
    // Of a file, where the listing looked at it as LookupFile would: the
    // whole stamp of that moment (its size and inode are those above).
    std::optional<FileStamp> stamp = std::nullopt;
};

// What a listing takes: the files the mask matches, every directory, or
// both. The mask is matched here and nowhere else.
struct Wanted {
    bool files = true;
    bool directories = false;
};

class ReadOnlyFile;

// How the private name of a file set aside for removal begins; sixteen hex
// digits follow. Such a name outlives its removal only when the program is
// killed between the two.
inline constexpr std::string_view kAsidePrefix = ".dupsweep-removing-";

// An open folder. Everything below a given folder is reached through one of
// these, one name at a time and never through a symbolic link, so a folder
// swapped for a link while the program runs leads nowhere. A name is one
// entry of the folder: never empty, ".", ".." or anything with a separator.
//
// Threads: a handle may be used from several threads at once, except that
// List moves a position shared by the handle, and Id must first be called
// before the handle is shared.
class FolderHandle {
  public:
    FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // A folder given by the user, resolved as written: a link there is the
    // user's choice. An empty text is refused; it never means the root.
    static FolderHandle OpenGiven(const std::string& text, SystemError& error);

    // The real folder of this name in this one; a link, or anything that is
    // no folder, is refused.
    FolderHandle OpenSubfolder(std::string_view name, SystemError& error) const;

    bool IsOpen() const;

    // Which folder this is; unknown when the system does not tell.
    FolderId Id() const;
    // The id of the file system the folder lies on (statfs); 0 when the
    // system tells none, where the device number has to do.
    std::uint64_t FileSystemId() const;

    // The entries `wanted` takes, in the order the system lists them:
    // ordinary files whose name matches `mask` (with their size and inode) and real
    // directories only.
    // Links, FIFOs, sockets and devices are never listed. An entry that
    // cannot be looked at sets `error` and the rest is still listed; a
    // listing that fails or is stopped part-way gives no entries.
    std::vector<DirEntry> List(std::string_view mask, Wanted wanted, SystemError& error,
                               const StopCheck& stop = {}) const;

    // The ordinary file of this name (no link followed).
    std::optional<FileStamp> LookupFile(std::string_view name, SystemError* error = nullptr) const;

    // A removal in three steps, so that what goes is recorded before it goes
    // and nothing else can go in its place. `held` is the file as the caller
    // opened it (OpenToRemove) and checked it.
    //
    // SetAside takes the name out of use: the file moves to a private name
    // in this folder (`aside`), and what moved must be `held`; otherwise it
    // goes back. On Windows the move is made through `held` itself, which
    // keeps anyone else from renaming or replacing it meanwhile.
    enum class Aside {
        Done,     // under `aside`, and it is `held`
        Failed,   // the system refused; nothing moved
        NotHeld,  // another file had taken the name: it is back under it
        Stranded, // another file moved, and its name was taken meanwhile:
                  // it stays under `aside`
    };
    Aside SetAside(std::string_view name, const ReadOnlyFile& held, std::string& aside,
                   SystemError& error) const;
    // Removes what SetAside set aside, once more checked to be `held`.
    bool RemoveSetAside(const std::string& aside, const ReadOnlyFile& held,
                        SystemError& error) const;
    // Undoes SetAside of `held`; false, and the file stays under `aside`,
    // when its name was taken meanwhile.
    bool Restore(const std::string& aside, std::string_view name, const ReadOnlyFile& held,
                 SystemError& error) const;
    // Gives a file made here (LinkAside, CloneAside) the name it is made
    // for, never replacing anything; false when that name is taken.
    bool PutBack(const std::string& aside, std::string_view name, SystemError& error) const;

    // What takes a copy's place is made before the copy goes, under a
    // private name in its folder (`made`), so that nothing has to be undone
    // under a name someone else can see. LinkAside makes a new link to
    // `target`, the very file held open (never one that took its name), and
    // checks that `made` leads to it. Refused across file systems and where
    // the system has no links.
    bool LinkAside(const ReadOnlyFile& target, std::string& made, SystemError& error) const;
    // Whether LinkAside is how a link takes a copy's place here. On Windows
    // no name of a file held open without sharing its deletion (the kept
    // file, locked) can be renamed or removed, so a link made aside could
    // never take the copy's name: there LinkAt makes it under that name
    // once the copy is set aside.
    static bool LinksMadeAside();
    // A new link to `target` (the very file held open) under `name`, never
    // replacing anything, checked to lead to it. Refused across file
    // systems and where the system has no links.
    bool LinkAt(const ReadOnlyFile& target, std::string_view name, SystemError& error) const;
    // CloneAside makes a new file of `source`'s bytes, its blocks shared
    // with `source` (the very file held open), and gives it `like`'s owner,
    // group, permissions and access and modification times; `clone` is
    // what `made` leads to. Refused (Unsupported) where the file system
    // cannot share blocks between the two, and where `like`'s owner cannot
    // be given; nothing is left under `made` then, unless the error says so.
    bool CloneAside(const ReadOnlyFile& source, const ReadOnlyFile& like, std::string& made,
                    FileStamp& clone, SystemError& error) const;
    // Removes a file made here under a private name, once more checked to
    // be `file`.
    bool RemoveMade(const std::string& made, const FileStamp& file, SystemError& error) const;

  private:
    friend class ReadOnlyFile;
    friend class Trash;
    friend class SystemFolderChanges;
    // What the system holds of the folder, defined by each system's side
    // of the layer (platform/*/Native.h).
    struct Native;
    explicit FolderHandle(std::unique_ptr<Native> native);
    // OpenGiven once the text is known to name a folder: each system's own.
    static FolderHandle OpenAsWritten(const std::string& text, SystemError& error);

    std::unique_ptr<Native> m_native;
    mutable FolderId m_id;
};

// True when `name` can only mean one entry of a folder.
bool IsPlainName(std::string_view name);

} // namespace dupsweep
