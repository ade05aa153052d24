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
    if (folder.records && folder.text.empty()) {
        const std::string text = FolderText(*folder.records, folder.number);
        return Reach({text, RootLengthOf(*folder.records, folder.number), folder.id}, error);
    }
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
    const FolderHandle* reached =
        folder.records ? ReachByRecords(folder, error) : ReachAlongChain(folder, error);
    return IfTheSearchedFolder(reached, folder, error);
}

void ChainWalker::Forget() {
    m_chain.clear();
    m_held = 0;
    m_firstHeld = 1;
    m_below.clear();
    m_nameEnd.clear();
    m_root.clear();
    m_records = nullptr;
    m_numbers.clear();
}

// Keeps the first `levels` folders of the chain.
void ChainWalker::Truncate(std::size_t levels) {
    while (m_chain.size() > levels) {
        m_held -= m_chain.back().IsOpen() ? 1 : 0;
        m_chain.pop_back();
    }
    if (m_records) {
        m_numbers.resize(std::min(m_numbers.size(), levels));
        return;
    }
    m_nameEnd.resize(levels - 1);
    m_below.resize(m_nameEnd.empty() ? 0 : m_nameEnd.back());
}

// The name of the folder of level `level` (from 1) in the one above it.
std::string_view ChainWalker::NameOfLevel(std::size_t level) const {
    if (m_records)
        return (*m_records)[m_numbers[level]].Name();
    return NameAt(m_below, level == 1 ? 0 : m_nameEnd[level - 2]);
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

// A new chain at the given folder of text `root`.
bool ChainWalker::OpenGivenAsChain(std::string_view root, SystemError& error) {
    Forget();
    FolderHandle given = m_given.Open(root, error);
    if (!given.IsOpen())
        return false;
    m_root = root;
    m_chain.push_back(std::move(given));
    m_held = 1;
    return true;
}

// The part of the first `kept` levels of the chain that is closed, opened
// from its nearest held ancestor.
bool ChainWalker::ReopenClosed(std::size_t kept, SystemError& error) {
    std::size_t held = kept;
    while (!m_chain[held].IsOpen())
        --held;
    for (std::size_t level = held + 1; level <= kept; ++level) {
        if (!OpenAt(level, NameOfLevel(level), error)) {
            Truncate(level);
            return false;
        }
    }
    return true;
}

const FolderHandle* ChainWalker::ReachAlongChain(const FolderPlace& folder, SystemError& error) {
    if (m_chain.empty() || m_records || folder.Root() != m_root) {
        if (!OpenGivenAsChain(folder.Root(), error))
            return nullptr;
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
    if (!ReopenClosed(kept, error))
        return nullptr;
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

// The place's records from it up to the nearest one on the chain, each
// known there by its depth: only the levels that differ are looked at.
const FolderHandle* ChainWalker::ReachByRecords(const FolderPlace& folder, SystemError& error) {
    const std::vector<FolderRecord>& records = *folder.records;
    const bool sameRecords = m_records == folder.records && !m_chain.empty();
    const auto onChain = [&](std::uint32_t number) {
        const std::size_t level = records[number].depth;
        return sameRecords && level < m_numbers.size() && m_numbers[level] == number;
    };
    m_missing.clear();
    std::uint32_t anchor = folder.number;
    while (!onChain(anchor) && records[anchor].parent != FolderRecord::kNoParent) {
        m_missing.push_back(anchor);
        anchor = records[anchor].parent;
    }
    std::size_t kept = 0;
    if (onChain(anchor)) {
        kept = records[anchor].depth;
    } else {
        // Another given folder; one of the same text keeps its handle.
        const FolderRecord& given = records[anchor];
        const std::string_view root = std::string_view(given.part).substr(0, given.rootLength);
        if (m_chain.empty() || root != m_root) {
            if (!OpenGivenAsChain(root, error))
                return nullptr;
        }
        if (m_records != folder.records) {
            Truncate(1);
            m_below.clear();
            m_nameEnd.clear();
            m_records = folder.records;
        }
        m_numbers.assign(1, anchor);
    }
    Truncate(kept + 1);
    if (!ReopenClosed(kept, error))
        return nullptr;
    for (auto missing = m_missing.rbegin(); missing != m_missing.rend(); ++missing) {
        m_chain.emplace_back();
        m_numbers.push_back(*missing);
        if (!OpenAt(m_chain.size() - 1, records[*missing].Name(), error)) {
            m_chain.pop_back();
            m_numbers.pop_back();
            return nullptr;
        }
    }
    return &m_chain.back();
}

} // namespace dupsweep
