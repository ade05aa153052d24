// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ContentIndex.h"
#include "platform/FileStamp.h"
#include "platform/FolderHandle.h"
#include "platform/StopCheck.h"
#include "platform/SystemError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dupsweep {

// A regular file opened for reading. Opening never follows a symlink and never
// blocks on a FIFO; anything but an ordinary file is refused.
class ReadOnlyFile {
  public:
    ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    // An open file handed on from one step of a pass to the next.
    ReadOnlyFile(ReadOnlyFile&&) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&&) noexcept;
    ~ReadOnlyFile();

    // A file at a path given as it stands (links in the folders before its
    // name are followed). False when it is missing, unreadable or not an
    // ordinary file.
    bool Open(const std::string& path);
    // The file of this name in an open folder (no link followed). Callers
    // open only names that a listing or a lookup found to be ordinary files.
    bool Open(const FolderHandle& folder, std::string_view name);
    // The same, for a file that may be removed once compared: the removal
    // then goes through this very file (on Windows the handle itself
    // removes it, and nobody else may write, rename or remove the file
    // while it is held).
    bool OpenToRemove(const FolderHandle& folder, std::string_view name);
    // The file as it was when opened, or when last refreshed.
    const FileStamp& Stamp() const { return m_stamp; }
    // Whether the file has some write permission (on Windows: no read-only
    // attribute); a file without counts as read-only and is never removed.
    bool Writable() const { return m_writable; }
    // Looks at the open file again: its stamp and permission as they are now.
    bool Refresh(SystemError& error);
    // Whether this file and `other` have the same owner, group and
    // permissions, as they are now: one can then stand in for the other
    // without changing who may do what.
    bool SameAccessAs(const ReadOnlyFile& other, SystemError& error) const;

    // Takes, without waiting, the lock every dupsweep process takes on both
    // files of a pair before it removes one of them: Busy while another
    // holds it, Unsupported where the file system has no such lock. Held
    // until the file is closed. On Windows the open file's sharing is the
    // lock already.
    bool TryLock(SystemError& error);
    // Reads up to `count` bytes; fewer only at the end of the file. -1 on
    // error, and when the stop check asked for a stop before the read.
    long long Read(void* buffer, std::size_t count);
    // Tells the system we read the file once from start to end.
    void AdviseSequential();
    // Reads `count` bytes only if the system holds them in memory, so that
    // the read cannot wait for a disk: `count`, or -1 with nothing read and
    // nothing reported (not in memory, or the system cannot tell).
    long long ReadIfCached(void* buffer, std::size_t count);
    // Asks the system to start reading the first `bytes` now, without waiting.
    void AdviseWillNeed(std::size_t bytes);

    // Why the last Open or Read failed.
    const SystemError& Error() const { return m_error; }

    // Asked before each read: a long file read ends at the next block once a
    // stop is asked for (the read fails with the error Stopped).
    void SetStopCheck(StopCheck stop) { m_stop = std::move(stop); }

    // Told of every read that fails for a reason of the system's, whoever
    // reads; called on the thread that reads.
    using FailureReport = std::function<void(const SystemError&)>;
    void SetFailureReport(FailureReport report) { m_report = std::move(report); }

    // For tests: asked before each read with the offset it starts at; an
    // error it gives fails that read as the system would.
    using ReadFault = std::function<std::optional<SystemError>(std::uint64_t offset)>;
    void SetReadFault(ReadFault fault) { m_fault = std::move(fault); }

    // Told of the bytes of every read that succeeds, on the thread that
    // reads: how a pass learns how far it has read into one large file.
    using ReadTally = std::function<void(std::size_t bytes)>;
    void SetReadTally(ReadTally tally) { m_tally = std::move(tally); }

  private:
    friend class FolderHandle;
    friend class Trash;

    // Records the error, tells the failure report unless it is a stop, and
    // gives the -1 of a failed read.
    long long Fail(SystemError error);
    // A stop asked for, or a fault set for tests, fails a read before it
    // starts: true when it did.
    bool FailedBeforeReading();
    // Moves past the `bytes` a read gave and tells the tally: the read's result.
    long long Advance(std::size_t bytes);

    // What the system holds of the file, defined by each system's side of
    // the layer (platform/*/Native.h).
    struct Native;
    // Takes the file as opened, or the system's error number for why it was
    // not, and looks at it: only an ordinary file is kept open.
    bool Adopt(Native opened, unsigned long openError);

    std::unique_ptr<Native> m_native;
    FileStamp m_stamp;
    bool m_writable = false;
    std::uint64_t m_offset = 0;
    SystemError m_error;
    StopCheck m_stop;
    FailureReport m_report;
    ReadFault m_fault;
    ReadTally m_tally;
};

// Opens one file into the object handed to it, the way its caller reaches
// it; false when it cannot, with the reason in the file's Error(). Called on
// the thread that reads, which in a pass may be a helper thread.
using FileOpener = std::function<bool(ReadOnlyFile&)>;

// A file to read: its path, for what is recorded and said of it, and how to
// open it; and where it lies, for files best read in that order: its inode
// number, or 0 when the order does not matter. Where a content index is
// used, `recall` looks the file up there by its stamp now (what it knows of
// the first `firstLength` bytes), and `learn` tells it what a read found.
struct FileLocation {
    using Recall = std::function<std::optional<KnownFile>(std::uint32_t firstLength)>;
    using Learn = std::function<void(const FileStamp& opened, std::uint32_t firstLength,
                                     const ContentDigest& first, const ContentDigest* whole,
                                     const std::uint32_t* crc)>;
    // Takes the file a group's read opened once the read is done with it,
    // where the look at the file's turn can use it rather than open it again.
    using Keep = std::function<void(std::unique_ptr<ReadOnlyFile> file)>;
    std::string path; // empty where `pathOf` makes it
    FileOpener open;
    std::uint64_t readOrder = 0;
    Recall recall = {};
    Learn learn = {};
    Keep keep = {};
    // Makes the path only when something is said of the file: a pass that
    // judges most files by what the index knows would spend more on making
    // their paths than on looking at them.
    std::function<std::string()> pathOf = {};
    std::string Path() const { return pathOf ? pathOf() : path; }
};

// A file at a path given as it stands (a user's own argument, a test's file).
FileLocation GivenFile(const std::string& path);

} // namespace dupsweep
