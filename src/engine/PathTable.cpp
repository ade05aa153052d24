/*
 * Packs all names into one string and stores each distinct folder text once. Adding appends a
 * name's end offset and its folder number at the same index, which becomes the path's number.
 * Reading joins the two again, and sealing comes after the last add.
 */
#include "PathTable.h"

#include <limits>
#include <stdexcept>

namespace dupsweep {

std::uint32_t PathTable::Add(std::string_view path) {
    const auto cut = path.rfind('/') + 1; // 0 when there is no folder part
    const std::string_view folder = path.substr(0, cut);
    const std::string_view name = path.substr(cut);
    // Checked before anything changes, so a throw leaves the table as it was.
    if (m_names.size() + name.size() > std::numeric_limits<std::uint32_t>::max() ||
        m_folderOf.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many paths for one pass");

    std::uint32_t folderNumber = 0;
    if (!m_folderOf.empty() && m_folders[m_folderOf.back()] == folder) {
        folderNumber = m_folderOf.back(); // the usual case: the same folder again
    } else {
        const auto [it, fresh] = m_folderNumber.try_emplace(
            std::string(folder), static_cast<std::uint32_t>(m_folders.size()));
        if (fresh)
            m_folders.emplace_back(folder);
        folderNumber = it->second;
    }
    m_names.append(name);
    m_nameEnd.push_back(static_cast<std::uint32_t>(m_names.size()));
    m_folderOf.push_back(folderNumber);
    return static_cast<std::uint32_t>(m_folderOf.size() - 1);
}

std::string PathTable::Path(std::uint32_t number) const {
    const std::string& folder = m_folders[m_folderOf[number]];
    const std::string_view name = Name(number);
    std::string path;
    path.reserve(folder.size() + name.size());
    path.append(folder).append(name);
    return path;
}

// The view points into m_names, so a later Add or Seal may invalidate it. After adding "d/a.txt"
// and "d/bc" the ends are 5 and 7, so number 1 spans 5 to 7.
std::string_view PathTable::Name(std::uint32_t number) const {
    const std::uint32_t begin = number == 0 ? 0 : m_nameEnd[number - 1];
    return std::string_view(m_names).substr(begin, m_nameEnd[number] - begin);
}

void PathTable::Seal() {
    // An Add after this could store a known folder again under a second number.
    m_folderNumber = {};
    m_names.shrink_to_fit();
    m_nameEnd.shrink_to_fit();
    m_folderOf.shrink_to_fit();
}

} // namespace dupsweep
