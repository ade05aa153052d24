// SPDX-License-Identifier: GPL-3.0-or-later
// The Recycle Bin, through the shell's file operation: the one way Windows
// gives to put a file where Explorer shows it and can restore it.
#include "platform/Trash.h"

#include "platform/win32/FileInfo.h"
#include "platform/win32/Native.h"
#include "platform/win32/WideText.h"

#include <cstdio>
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace dupsweep {

namespace {

std::string HresultText(const char* what, HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    std::string text = Win32ErrorOf(static_cast<unsigned long>(result)).text;
    return std::string(what) + " (" + (text.empty() ? std::string(code) : text + ", " + code) + ")";
}

// COM for this thread as long as it is held, in the single-threaded
// apartment the file operation asks for.
class ComForThisThread {
  public:
    ComForThisThread()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComForThisThread() {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComForThisThread(const ComForThisThread&) = delete;
    ComForThisThread& operator=(const ComForThisThread&) = delete;
    HRESULT Result() const { return m_result; }

  private:
    HRESULT m_result;
};

template <typename T> class ComPtr {
  public:
    ComPtr() = default;
    ~ComPtr() {
        if (m_p)
            m_p->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T** Out() { return &m_p; }
    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }

  private:
    T* m_p = nullptr;
};

// A file operation that moves what it deletes to the Recycle Bin, asking
// nobody; nothing when the system has none that does (Wine's is a stub).
bool RecyclingOperation(ComPtr<IFileOperation>& operation, SystemError& error) {
    HRESULT result =
        CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(operation.Out()));
    if (SUCCEEDED(result))
        result = operation->SetOperationFlags(FOF_NO_UI | FOF_ALLOWUNDO | FOFX_RECYCLEONDELETE);
    if (SUCCEEDED(result))
        return true;
    error = {SystemError::Kind::Unsupported,
             HresultText("the system's file operations cannot move files to the Recycle Bin here",
                         result)};
    return false;
}

// Told of each step of the operation: it refuses a deletion that would not
// go to the Recycle Bin (a drive without one), and says whether the file
// reached it.
class RecycleSink final : public IFileOperationProgressSink {
  public:
    bool wouldBeLost = false;
    bool told = false;
    HRESULT deleteResult = E_FAIL;
    DWORD deleteFlags = 0;
    std::wstring newPath; // where it went in the Recycle Bin

    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IFileOperationProgressSink) {
            *out = static_cast<IFileOperationProgressSink*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem*) override {
        if ((flags & TSF_DELETE_RECYCLE_IF_POSSIBLE) != 0)
            return S_OK;
        wouldBeLost = true;
        return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    }
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD flags, IShellItem*, HRESULT result,
                                             IShellItem* created) override {
        told = true;
        deleteResult = result;
        deleteFlags = flags;
        PWSTR path = nullptr;
        if (created && SUCCEEDED(created->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
            newPath = path;
            CoTaskMemFree(path);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT,
                                             IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                           IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                           IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT,
                                          IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }
};

// The shell parses plain paths, not the system's \\?\ form.
std::wstring ShellPath(const std::wstring& path) {
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return L"\\" + path.substr(7);
    if (path.starts_with(L"\\\\?\\"))
        return path.substr(4);
    return path;
}

bool IsFileOf(const std::wstring& path, const FileStamp& held) {
    SystemError error;
    const OwnedHandle handle = OpenToLookAt(path, error);
    FileInfo info;
    return handle.IsOpen() && ReadFileInfo(handle, held.device, info, error) &&
           info.stamp.SameFile(held);
}

} // namespace

// No folders of our own: the Recycle Bin is the system's. It is there to
// use when the system's file operation can recycle.
std::optional<Trash> Trash::For(const FolderHandle&, SystemError& error) {
    const ComForThisThread com;
    if (FAILED(com.Result()) && com.Result() != RPC_E_CHANGED_MODE) {
        error = {SystemError::Kind::Unsupported, HresultText("COM is not there", com.Result())};
        return std::nullopt;
    }
    ComPtr<IFileOperation> operation;
    if (!RecyclingOperation(operation, error))
        return std::nullopt;
    return Trash(FolderHandle(), FolderHandle());
}

// The shell's move opens the file to delete it, which the held handle does
// not share: it is let go for the move, and taken again (checked to be the
// same file) when the move did not happen, so that it can go back.
bool Trash::Take(const FolderHandle& folder, const std::string& aside, const ReadOnlyFile& held,
                 const std::string&, SystemError& error) const {
    const ComForThisThread com;
    ComPtr<IFileOperation> operation;
    if (!RecyclingOperation(operation, error))
        return false;
    const std::wstring path = JoinedPath(folder.m_native->path, aside);
    ComPtr<IShellItem> item;
    HRESULT result =
        SHCreateItemFromParsingName(ShellPath(path).c_str(), nullptr, IID_PPV_ARGS(item.Out()));
    RecycleSink sink;
    if (SUCCEEDED(result))
        result = operation->DeleteItem(item.Get(), &sink);
    if (FAILED(result)) {
        error = {SystemError::Kind::Other,
                 HresultText("the Recycle Bin could not be asked to take it", result)};
        return false;
    }
    const FileStamp stamp = held.Stamp();
    held.m_native->handle.Close();
    result = operation->PerformOperations();
    BOOL aborted = FALSE;
    operation->GetAnyOperationsAborted(&aborted);
    const bool recycled = SUCCEEDED(result) && !aborted && sink.told &&
                          SUCCEEDED(sink.deleteResult) && !sink.newPath.empty() &&
                          (sink.deleteFlags & TSF_DELETE_RECYCLE_IF_POSSIBLE) != 0;
    if (recycled) {
        if (IsFileOf(sink.newPath, stamp))
            return true;
        error = {SystemError::Kind::Replaced, "what reached the Recycle Bin is another file"};
        return false;
    }
    if (sink.wouldBeLost)
        error = {SystemError::Kind::Unsupported,
                 "its drive has no Recycle Bin: it would be deleted for good"};
    else if (FAILED(sink.deleteResult) && sink.told)
        error = {SystemError::Kind::Other,
                 HresultText("the Recycle Bin did not take it", sink.deleteResult)};
    else
        error = {SystemError::Kind::Other,
                 HresultText("the Recycle Bin did not take it", FAILED(result) ? result : E_FAIL)};
    // Held again, so that it can go back under its name.
    SystemError again;
    OwnedHandle reopened = OpenInFolder(folder.m_native->handle, aside, FILE_GENERIC_READ | DELETE,
                                        FILE_SHARE_READ, again);
    FileInfo info;
    if (reopened.IsOpen() && ReadFileInfo(reopened, stamp.device, info, again) &&
        info.stamp.SameFile(stamp))
        held.m_native->handle = std::move(reopened);
    else if (!IsFileOf(path, stamp))
        error.text += "; it is no longer under " + aside;
    return false;
}

} // namespace dupsweep
