// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ReadOnlyFile.h"

#include "platform/win32/FileInfo.h"
#include "platform/win32/Native.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <windows.h>

namespace dupsweep {

namespace {

// Others may read the file while we do, but not write it: a file another
// program holds open for writing fails to open here, so it is reported as
// unreadable instead of read half-written. A reparse point is opened as
// itself, never followed.
OwnedHandle OpenForReading(const std::wstring& path) {
    return OwnedHandle(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

} // namespace

ReadOnlyFile::ReadOnlyFile() : m_native(std::make_unique<Native>()) {}
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&&) noexcept = default;
ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&&) noexcept = default;
ReadOnlyFile::~ReadOnlyFile() = default;

// Its volume is not known: 0 has Adopt ask for it.
bool ReadOnlyFile::Open(const std::string& path) {
    OwnedHandle handle = OpenForReading(SystemPath(path));
    return Adopt(Native{std::move(handle), 0}, GetLastError());
}

bool ReadOnlyFile::Open(const FolderHandle& folder, std::string_view name) {
    if (!IsPlainName(name)) {
        Adopt(Native{}, ERROR_SUCCESS);
        m_error = {SystemError::Kind::NotAllowed, "not a name in a folder"};
        return false;
    }
    OwnedHandle handle = OpenForReading(JoinedPath(folder.m_native->path, name));
    return Adopt(Native{std::move(handle), folder.Id().device}, GetLastError());
}

// Read through and then removed through: the right to delete is asked for,
// and others may only read while it is held.
bool ReadOnlyFile::OpenToRemove(const FolderHandle& folder, std::string_view name) {
    SystemError error;
    OwnedHandle handle = IsPlainName(name)
                             ? OpenInFolder(folder.m_native->handle, name,
                                            FILE_GENERIC_READ | DELETE, FILE_SHARE_READ, error)
                             : OwnedHandle();
    if (!handle.IsOpen()) {
        Adopt(Native{}, ERROR_SUCCESS);
        m_error = IsPlainName(name)
                      ? error
                      : SystemError{SystemError::Kind::NotAllowed, "not a name in a folder"};
        return false;
    }
    return Adopt(Native{std::move(handle), folder.Id().device}, ERROR_SUCCESS);
}

bool ReadOnlyFile::Refresh(SystemError& error) {
    FileInfo info;
    if (!ReadFileInfo(m_native->handle, m_native->device, info, error))
        return false;
    m_stamp = info.stamp;
    m_writable = (info.attributes & FILE_ATTRIBUTE_READONLY) == 0;
    return true;
}

// Opened sharing only reading, the file can be neither written, renamed nor
// removed by anyone while it is held: that is the lock.
bool ReadOnlyFile::TryLock(SystemError&) {
    return true;
}

bool ReadOnlyFile::Adopt(Native opened, unsigned long openError) {
    OwnedHandle& handle = opened.handle;
    m_native->handle.Close();
    m_offset = 0;
    m_error = {};
    if (!handle.IsOpen()) {
        m_error = Win32ErrorOf(openError);
        return false;
    }
    FileInfo info;
    if (opened.device != 0 ? !ReadFileInfo(handle, opened.device, info, m_error)
                           : !ReadFileInfoWithVolume(handle, info, m_error))
        return false;
    if (info.IsFolder() || info.IsLink()) {
        m_error = {SystemError::Kind::NotAllowed, "not an ordinary file"};
        return false;
    }
    m_native->handle = std::move(handle);
    m_native->device = info.stamp.device;
    m_stamp = info.stamp;
    m_writable = (info.attributes & FILE_ATTRIBUTE_READONLY) == 0;
    return true;
}

long long ReadOnlyFile::Read(void* buffer, std::size_t count) {
    if (FailedBeforeReading())
        return -1;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(m_native->handle.Get(), out + done, asked, &got, nullptr))
            return Fail(Win32ErrorOf(GetLastError()));
        if (got == 0)
            break;
        done += got;
    }
    return Advance(done);
}

// Windows cannot be asked whether a read would wait: the ordinary read serves.
long long ReadOnlyFile::ReadIfCached(void*, std::size_t) {
    return -1;
}

// FILE_FLAG_SEQUENTIAL_SCAN at the open already tells the cache how we read.
void ReadOnlyFile::AdviseWillNeed(std::size_t) {}

void ReadOnlyFile::AdviseSequential() {}

namespace {

// The attributes that decide who may do what with the file, or see it: a
// link shares them with every other name of its file.
constexpr DWORD kAccessAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The file's owner, group and access list, as the system keeps them.
bool SecurityOf(HANDLE file, std::vector<char>& descriptor, SystemError& error) {
    constexpr SECURITY_INFORMATION wanted =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    descriptor.resize(512);
    while (!GetKernelObjectSecurity(file, wanted, descriptor.data(),
                                    static_cast<DWORD>(descriptor.size()), &needed)) {
        const DWORD code = GetLastError();
        if (code != ERROR_INSUFFICIENT_BUFFER || needed <= descriptor.size()) {
            error = Win32ErrorOf(code);
            return false;
        }
        descriptor.resize(needed);
    }
    return true;
}

bool SameSid(PSID mine, PSID theirs) {
    return (!mine && !theirs) || (mine && theirs && EqualSid(mine, theirs));
}

bool SameAcl(const ACL* mine, const ACL* theirs) {
    if (!mine || !theirs)
        return mine == theirs;
    return mine->AclSize == theirs->AclSize && mine->AceCount == theirs->AceCount &&
           std::memcmp(mine, theirs, mine->AclSize) == 0;
}

// Owner, group and access list compared entry by entry, as their order in
// the list is what the system reads; a difference in form alone keeps a
// copy, never a link that changes access.
bool SameSecurity(std::vector<char>& mine, std::vector<char>& theirs) {
    PSID ownerA = nullptr, ownerB = nullptr, groupA = nullptr, groupB = nullptr;
    PACL aclA = nullptr, aclB = nullptr;
    BOOL defaulted = FALSE, presentA = FALSE, presentB = FALSE;
    auto* a = static_cast<PSECURITY_DESCRIPTOR>(mine.data());
    auto* b = static_cast<PSECURITY_DESCRIPTOR>(theirs.data());
    if (!GetSecurityDescriptorOwner(a, &ownerA, &defaulted) ||
        !GetSecurityDescriptorOwner(b, &ownerB, &defaulted) ||
        !GetSecurityDescriptorGroup(a, &groupA, &defaulted) ||
        !GetSecurityDescriptorGroup(b, &groupB, &defaulted) ||
        !GetSecurityDescriptorDacl(a, &presentA, &aclA, &defaulted) ||
        !GetSecurityDescriptorDacl(b, &presentB, &aclB, &defaulted))
        return false;
    return SameSid(ownerA, ownerB) && SameSid(groupA, groupB) && presentA == presentB &&
           SameAcl(presentA ? aclA : nullptr, presentB ? aclB : nullptr);
}

} // namespace

// Windows keeps who may do what in each file's own security descriptor and
// attributes, which a link shares: both must be the same.
bool ReadOnlyFile::SameAccessAs(const ReadOnlyFile& other, SystemError& error) const {
    error = {};
    FILE_BASIC_INFO mine{};
    FILE_BASIC_INFO theirs{};
    if (!GetFileInformationByHandleEx(m_native->handle.Get(), FileBasicInfo, &mine, sizeof mine) ||
        !GetFileInformationByHandleEx(other.m_native->handle.Get(), FileBasicInfo, &theirs,
                                      sizeof theirs)) {
        error = Win32ErrorOf(GetLastError());
        return false;
    }
    if ((mine.FileAttributes & kAccessAttributes) != (theirs.FileAttributes & kAccessAttributes))
        return false;
    std::vector<char> mySecurity;
    std::vector<char> theirSecurity;
    if (!SecurityOf(m_native->handle.Get(), mySecurity, error) ||
        !SecurityOf(other.m_native->handle.Get(), theirSecurity, error))
        return false;
    return SameSecurity(mySecurity, theirSecurity);
}

} // namespace dupsweep
