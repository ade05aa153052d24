// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

namespace dupsweep {

FileSystem& SystemFileSystem() {
    return PosixFileSystem::Instance();
}

PosixFileSystem& PosixFileSystem::Instance() {
    static PosixFileSystem instance;
    return instance;
}

std::unique_ptr<FolderWalker> PosixFileSystem::Walker() {
    return std::make_unique<PosixWalker>();
}

const FolderHandle* PosixWalker::Reach(const FolderPlace& folder, SystemError& error) {
    error = {};
    const FolderHandle* reached =
        m_holdOne ? ReachHoldingOne(folder, error) : ReachHoldingChain(folder, error);
    if (!reached && error.kind == SystemError::Kind::TooManyOpen && !m_holdOne) {
        // The chain's own descriptors may be what is missing.
        m_holdOne = true;
        reached = ReachHoldingOne(folder, error);
    }
    if (reached && folder.id.Known() && reached->Id() != folder.id) {
        error = {SystemError::Kind::Replaced, "no longer the folder that was searched"};
        return nullptr;
    }
    return reached;
}

void PosixWalker::Forget() {
    m_chain.clear();
    m_below.clear();
    m_nameEnd.clear();
    m_root.clear();
}

const FolderHandle* PosixWalker::ReachHoldingChain(const FolderPlace& folder, SystemError& error) {
    if (m_chain.empty() || folder.Root() != m_root) {
        Forget();
        FolderHandle given = FolderHandle::OpenGiven(std::string(folder.Root()), error);
        if (!given.IsOpen())
            return nullptr;
        m_root = folder.Root();
        m_chain.push_back(std::move(given));
    }
    // Keep the folders this place shares with the chain; open the rest.
    const std::string_view below = folder.Below();
    std::size_t kept = 0;
    while (kept < m_nameEnd.size() && m_nameEnd[kept] <= below.size()) {
        const std::size_t from = kept == 0 ? 0 : m_nameEnd[kept - 1];
        if (below.substr(from, m_nameEnd[kept] - from) !=
            std::string_view(m_below).substr(from, m_nameEnd[kept] - from))
            break;
        ++kept;
    }
    m_chain.resize(kept + 1);
    m_nameEnd.resize(kept);
    m_below.resize(kept == 0 ? 0 : m_nameEnd.back());
    while (m_below.size() < below.size()) {
        const std::size_t from = m_below.size();
        std::size_t end = below.find('/', from);
        end = end == std::string_view::npos ? below.size() : end;
        FolderHandle next = m_chain.back().OpenSubfolder(below.substr(from, end - from), error);
        if (!next.IsOpen()) {
            if (error.kind == SystemError::Kind::TooManyOpen)
                Forget();
            return nullptr;
        }
        m_chain.push_back(std::move(next));
        m_below.append(below.substr(from, end - from)).push_back('/');
        m_nameEnd.push_back(m_below.size());
    }
    return &m_chain.back();
}

// Two descriptors at most: each folder is closed once the next one is open.
// The one reached serves again only for the very same place.
const FolderHandle* PosixWalker::ReachHoldingOne(const FolderPlace& folder, SystemError& error) {
    if (!m_chain.empty() && folder.Root() == m_root && folder.Below() == m_below)
        return &m_chain.back();
    Forget();
    FolderHandle reached = FolderHandle::OpenGiven(std::string(folder.Root()), error);
    const std::string_view below = folder.Below();
    for (std::size_t from = 0; reached.IsOpen() && from < below.size();) {
        std::size_t end = below.find('/', from);
        end = end == std::string_view::npos ? below.size() : end;
        reached = reached.OpenSubfolder(below.substr(from, end - from), error);
        from = end + 1;
    }
    if (!reached.IsOpen())
        return nullptr;
    m_root = folder.Root();
    m_below = below;
    m_chain.push_back(std::move(reached));
    return &m_chain.back();
}

std::vector<DirEntry> ListGivenFolder(const std::string& folder, std::string_view mask,
                                      Wanted wanted) {
    SystemError error;
    const FolderHandle handle = FolderHandle::OpenGiven(folder, error);
    return handle.IsOpen() ? handle.List(mask, wanted, error) : std::vector<DirEntry>();
}

std::string FolderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExecutableFolder() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    return FolderPart(path);
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool FolderIsWritable(const std::string& folder) {
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace dupsweep
