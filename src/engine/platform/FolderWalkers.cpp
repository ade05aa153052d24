// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderWalkers.h"

#include <algorithm>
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

FolderHandle GivenFolder::Open(std::string_view text, SystemError& error) {
    FolderHandle given = FolderHandle::OpenGiven(std::string(text), error);
    if (!given.IsOpen())
        return given;
    if (text == m_text && m_id.Known()) {
        if (given.Id() != m_id) {
            error = {SystemError::Kind::Replaced, "no longer the folder that was searched"};
            return {};
        }
    } else {
        m_text = text;
        m_id = given.Id();
    }
    return given;
}

// Two handles at most: each folder is closed once the next one is open.
// The one reached serves again only for the very same place.
const FolderHandle* OneFolderWalker::Reach(const FolderPlace& folder, SystemError& error) {
    error = {};
    if (!(m_reached.IsOpen() && folder.Root() == m_root && folder.Below() == m_below)) {
        m_reached = {};
        FolderHandle reached = m_given.Open(folder.Root(), error);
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
    return IfTheSearchedFolder(ReachAlongChain(folder, error), folder, error);
}

void ChainWalker::Forget() {
    m_chain.clear();
    m_held = 0;
    m_firstHeld = 1;
    m_below.clear();
    m_nameEnd.clear();
    m_root.clear();
}

// Keeps the first `levels` folders of the chain.
void ChainWalker::Truncate(std::size_t levels) {
    while (m_chain.size() > levels) {
        m_held -= m_chain.back().IsOpen() ? 1 : 0;
        m_chain.pop_back();
    }
    m_nameEnd.resize(levels - 1);
    m_below.resize(m_nameEnd.empty() ? 0 : m_nameEnd.back());
}

// Closes the shallowest folder held between the given folder and level
// `below`; false when none is.
bool ChainWalker::CloseShallowest(std::size_t below) {
    for (std::size_t level = std::max<std::size_t>(1, m_firstHeld); level < below; ++level) {
        if (m_chain[level].IsOpen()) {
            m_chain[level] = {};
            --m_held;
            m_firstHeld = level + 1;
            return true;
        }
    }
    return false;
}

// Opens the folder of level `level` (named `name`) in the one above it,
// which is open, making room for it when needed.
bool ChainWalker::OpenAt(std::size_t level, std::string_view name, SystemError& error) {
    const FolderHandle& parent = m_chain[level - 1];
    FolderHandle next = parent.OpenSubfolder(name, error);
    while (!next.IsOpen() && error.kind == SystemError::Kind::TooManyOpen) {
        // Hold half of what is held now from here on, and try again.
        m_mostHeld = std::max<std::size_t>(2, m_held / 2);
        bool closed = false;
        while (m_held >= m_mostHeld && CloseShallowest(level - 1))
            closed = true;
        if (!closed)
            return false;
        error = {};
        next = parent.OpenSubfolder(name, error);
    }
    if (!next.IsOpen())
        return false;
    m_chain[level] = std::move(next);
    ++m_held;
    m_firstHeld = std::min(m_firstHeld, level);
    if (m_mostHeld != 0)
        while (m_held > m_mostHeld && CloseShallowest(level))
            ;
    return true;
}

const FolderHandle* ChainWalker::ReachAlongChain(const FolderPlace& folder, SystemError& error) {
    if (m_chain.empty() || folder.Root() != m_root) {
        Forget();
        FolderHandle given = m_given.Open(folder.Root(), error);
        if (!given.IsOpen())
            return nullptr;
        m_root = folder.Root();
        m_chain.push_back(std::move(given));
        m_held = 1;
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
    Truncate(kept + 1);
    // The part of the kept chain that is closed, from its nearest held ancestor.
    std::size_t held = kept;
    while (!m_chain[held].IsOpen())
        --held;
    for (std::size_t level = held + 1; level <= kept; ++level) {
        const std::size_t from = level == 1 ? 0 : m_nameEnd[level - 2];
        if (!OpenAt(level, NameAt(m_below, from), error)) {
            Truncate(level);
            return nullptr;
        }
    }
    while (m_below.size() < below.size()) {
        const std::string_view name = NameAt(below, m_below.size());
        m_chain.emplace_back();
        if (!OpenAt(m_chain.size() - 1, name, error)) {
            m_chain.pop_back();
            return nullptr;
        }
        m_below.append(name).push_back(kSeparator);
        m_nameEnd.push_back(m_below.size());
    }
    return &m_chain.back();
}

} // namespace dupsweep
