// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/PathTable.h"

#include <limits>
#include <stdexcept>

namespace dupsweep {

// Packs file names end to end in one string, with two parallel arrays giving each name's end and
// folder number. Lookups take a number that Add returned, unchecked, and build a path from the
// folder records plus the name. Those records must be set before a path or place is asked for.
std::uint32_t PathTable::Add(std::uint32_t folder, std::string_view name) {
    // Tested before anything is appended, so a refused name leaves the table unchanged.
    if (m_names.size() + name.size() > std::numeric_limits<std::uint32_t>::max() ||
        m_folderOf.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many paths for one pass");
    m_names.append(name);
    m_nameEnd.push_back(static_cast<std::uint32_t>(m_names.size()));
    m_folderOf.push_back(folder);
    return static_cast<std::uint32_t>(m_folderOf.size() - 1);
}

std::uint32_t PathTable::AddFolder(FolderRecord folder) {
    if (m_folders.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many folders for one pass");
    m_folders.push_back(std::move(folder));
    return static_cast<std::uint32_t>(m_folders.size() - 1);
}

std::string PathTable::Path(std::uint32_t number) const {
    std::string path;
    const std::string_view name = Name(number);
    AppendFolderText(m_folders, m_folderOf[number], path, false, name.size());
    path.append(name);
    return path;
}

std::string PathTable::FolderText(std::uint32_t folderNumber) const {
    return dupsweep::FolderText(m_folders, folderNumber);
}

std::string_view PathTable::Name(std::uint32_t number) const {
    // After "ab" and "cde" the ends are 2 and 5, so name 1 is the 3 characters from 2.
    const std::uint32_t begin = number == 0 ? 0 : m_nameEnd[number - 1];
    return std::string_view(m_names).substr(begin, m_nameEnd[number] - begin);
}

FilePlace PathTable::Place(std::uint32_t number) const {
    const std::uint32_t folder = m_folderOf[number];
    return {RootLengthOf(m_folders, folder),
            static_cast<std::uint32_t>(FolderTextLength(m_folders, folder)), m_folders[folder].id};
}

void PathTable::Seal() {
    // May move the characters, so views from Name must not be kept across this, nor across Add.
    m_names.shrink_to_fit();
    m_nameEnd.shrink_to_fit();
    m_folderOf.shrink_to_fit();
}

} // namespace dupsweep
