// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextFile.h"

#include "platform/FileSystem.h"
#include "platform/win32/FindHandle.h"
#include "platform/win32/OwnedHandle.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <windows.h>

namespace dupsweep {

namespace {

// Reads, replaces, appends to and cleans up files through Win32, throwing TextFileError when a
// read or write fails. A replacement is written in full to a new file beside the target and then
// renamed over it, so a failed write leaves the old content in place. The new file's name carries
// the process id, by which the cleanup later tells the leftovers of a dead run from a write still
// in progress. Settings text adds a choice of encoding on top: a leading UTF-8 mark means UTF-8,
// its absence the ANSI code page.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

[[noreturn]] void ThrowCannotOpen(const std::string& path, DWORD error) {
    throw TextFileError("Cannot open file \"" + path + "\". " + Win32ErrorText(error));
}

[[noreturn]] void ThrowCannotCreate(const std::string& path, DWORD error) {
    throw TextFileError("Cannot create file \"" + path + "\". " + Win32ErrorText(error));
}

[[noreturn]] void ThrowWriteError() {
    throw TextFileError("Stream write error");
}

void WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile counts in a DWORD, so a longer text goes out in pieces of at most 1 GiB, and a
        // short write goes on from where it stopped. A success that wrote nothing counts as an
        // error, or the loop might never end.
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), asked, &written, nullptr) || written == 0)
            ThrowWriteError();
        bytes.remove_prefix(written);
    }
}

// The names of the new files beside `name`: ".NAME.new-PID-COUNT".
std::string SiblingPrefix(const std::string& name) {
    return "." + name + ".new-";
}

// With the prefix ".a.txt.new-", the entry ".a.txt.new-42-7" gives 42. Both numbers must have one
// to nine digits, so the largest, 999999999, fits a DWORD. Any other name gives nothing, which
// makes the cleanup leave that file alone.
std::optional<DWORD> SiblingMaker(std::string_view entry, std::string_view prefix) {
    if (!entry.starts_with(prefix))
        return std::nullopt;
    entry.remove_prefix(prefix.size());
    const auto dash = entry.find('-');
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.size() <= 9 &&
               text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dash == std::string_view::npos || !digits(entry.substr(0, dash)) ||
        !digits(entry.substr(dash + 1)))
        return std::nullopt;
    return static_cast<DWORD>(std::stoul(std::string(entry.substr(0, dash))));
}

bool ProcessRuns(DWORD pid) {
    const OwnedHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process.IsOpen())
        return GetLastError() == ERROR_ACCESS_DENIED; // there, but not ours to look at
    // An ended process can still be opened while someone holds a handle to it. Its object is
    // signalled from its end on, so only a timed-out wait means that it runs.
    return WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

} // namespace

bool TextFileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadWholeFile(const std::string& path) {
    const OwnedHandle file(CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.IsOpen())
        ThrowCannotOpen(path, GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.Get(), &info))
        ThrowCannotOpen(path, GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        ThrowCannotOpen(path, ERROR_DIRECTORY);
    std::string bytes;
    char block[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), block, sizeof block, &got, nullptr))
            throw TextFileError("Stream read error");
        if (got == 0)
            return bytes;
        bytes.append(block, got);
    }
}

void ReplaceFileContent(const std::string& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderPart(path);
    // The process id keeps two processes apart and the counter two writes in one process.
    // SiblingMaker parses this form, so the two must change together.
    const std::string sibling = folder + SiblingPrefix(path.substr(folder.size())) +
                                std::to_string(GetCurrentProcessId()) + "-" +
                                std::to_string(counter++);
    const std::wstring siblingPath = SystemPath(sibling);
    OwnedHandle file(CreateFileW(siblingPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        ThrowCannotCreate(path, GetLastError());
    try {
        WriteAll(file.Get(), bytes);
        // The bytes are flushed before the rename, so that the final name does not come to stand
        // for data not yet on disk. The handle shares nothing, so it must be closed before the
        // file can be renamed.
        if (!FlushFileBuffers(file.Get()) || !file.Close())
            ThrowWriteError();
        if (!MoveFileExW(siblingPath.c_str(), SystemPath(path).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            ThrowCannotCreate(path, GetLastError());
    } catch (...) {
        // An open handle that does not share deletion would make the delete below fail.
        file.Close();
        DeleteFileW(siblingPath.c_str());
        throw;
    }
}

std::string ReadSettingsText(const std::string& path) {
    const std::string bytes = ReadWholeFile(path);
    if (bytes.starts_with(kUtf8Mark))
        return bytes.substr(kUtf8Mark.size());
    return Utf8FromAnsi(bytes);
}

void ReplaceSettingsText(const std::string& path, std::string_view text) {
    // ANSI bytes that begin like the mark would be read back as UTF-8.
    std::string ansi;
    if (AnsiFromUtf8(text, ansi) && !ansi.starts_with(kUtf8Mark))
        ReplaceFileContent(path, ansi);
    else
        ReplaceFileContent(path, std::string(kUtf8Mark) + std::string(text));
}

void AppendToFile(const std::string& path, std::string_view bytes, std::uint64_t rotateAt) {
    const std::wstring systemPath = SystemPath(path);
    const auto openForAppend = [&] {
        // A link at this path is opened itself, not followed to its target.
        OwnedHandle file(CreateFileW(
            systemPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file.IsOpen())
            ThrowCannotCreate(path, GetLastError());
        return file;
    };
    OwnedHandle file = openForAppend();
    LARGE_INTEGER size{};
    // The size is checked before the append, so the file can pass the limit by one write. If the
    // size cannot be had, the append goes ahead without rotating. One older file is kept: the
    // rename replaces an earlier ".1".
    if (GetFileSizeEx(file.Get(), &size) && static_cast<std::uint64_t>(size.QuadPart) >= rotateAt) {
        file.Close();
        if (!MoveFileExW(systemPath.c_str(), SystemPath(path + ".1").c_str(),
                         MOVEFILE_REPLACE_EXISTING))
            ThrowCannotCreate(path + ".1", GetLastError());
        file = openForAppend();
    }
    WriteAll(file.Get(), bytes);
    if (!file.Close())
        ThrowWriteError();
}

void RemoveLeftoversOfReplace(const std::string& path) {
    const std::string folder = FolderPart(path);
    const std::string prefix = SiblingPrefix(path.substr(folder.size()));
    const std::wstring pattern = SystemPath(folder + prefix + "*");
    WIN32_FIND_DATAW entry{};
    const FindHandle search(FindFirstFileW(pattern.c_str(), &entry));
    if (!search.IsOpen())
        return;
    do {
        const std::string name = Utf8FromWide(entry.cFileName);
        const auto maker = SiblingMaker(name, prefix);
        // A process id in use again keeps its leftover until a later call. This process counts as
        // running too, so a replacement under way on another of its threads is not deleted.
        if (!maker || ProcessRuns(*maker) ||
            (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        DeleteFileW(SystemPath(folder + name).c_str());
    } while (FindNextFileW(search.Get(), &entry));
}

} // namespace dupsweep
