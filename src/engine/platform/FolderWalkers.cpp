// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderWalkers.h"

#include <utility>

namespace dupsweep {

namespace {

// A folder whose id is known must still be that folder.
const FolderHandle* IfTheSearchedFolder(const FolderHandle* reached, const FolderPlace& folder,
                                        SystemError& error) {
    if (reached && folder.id.Known() && reached->Id() != folder.id) {
        error = {SystemError::Kind::Replaced, "no longer the folder that was searched"};
        return nullptr;
    }
    return reached;
}

// The name that starts at `from` in `below`, without its separator.
std::string_view NameAt(std::string_view below, std::size_t from) {
    const std::size_t end = below.find(kSeparator, from);
    return below.substr(from, end == std::string_view::npos ? below.size() - from : end - from);
}

} // namespace

// Two handles at most: each folder is closed once the next one is open.
// The one reached serves again only for the very same place.
const FolderHandle* OneFolderWalker::Reach(const FolderPlace& folder, SystemError& error) {
    error = {};
    if (!(m_reached.IsOpen() && folder.Root() == m_root && folder.Below() == m_below)) {
        m_reached = {};
        FolderHandle reached = FolderHandle::OpenGiven(std::string(folder.Root()), error);
        const std::string_view below = folder.Below();
        for (std::size_t from = 0; reached.IsOpen() && from < below.size();) {
            const std::string_view name = NameAt(below, from);
            reached = reached.OpenSubfolder(name, error);
            from += name.size() + 1;
        }
        if (!reached.IsOpen())
            return nullptr;
        m_root = folder.Root();
        m_below = below;
        m_reached = std::move(reached);
    }
    return IfTheSearchedFolder(&m_reached, folder, error);
}

const FolderHandle* ChainWalker::Reach(const FolderPlace& folder, SystemError& error) {
    error = {};
    if (m_holdOne)
        return m_one.Reach(folder, error);
    const FolderHandle* reached = ReachAlongChain(folder, error);
    if (!reached && error.kind == SystemError::Kind::TooManyOpen) {
        // The chain's own descriptors may be what is missing.
        Forget();
        m_holdOne = true;
        return m_one.Reach(folder, error);
    }
    return IfTheSearchedFolder(reached, folder, error);
}

void ChainWalker::Forget() {
    m_chain.clear();
    m_below.clear();
    m_nameEnd.clear();
    m_root.clear();
}

const FolderHandle* ChainWalker::ReachAlongChain(const FolderPlace& folder, SystemError& error) {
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
        const std::string_view name = NameAt(below, m_below.size());
        FolderHandle next = m_chain.back().OpenSubfolder(name, error);
        if (!next.IsOpen()) {
            if (error.kind == SystemError::Kind::TooManyOpen)
                Forget();
            return nullptr;
        }
        m_chain.push_back(std::move(next));
        m_below.append(name).push_back(kSeparator);
        m_nameEnd.push_back(m_below.size());
    }
    return &m_chain.back();
}

} // namespace dupsweep
