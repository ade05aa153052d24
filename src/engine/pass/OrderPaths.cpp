// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/OrderPaths.h"

#include <unordered_map>

namespace dupsweep {

OrderPaths::OrderPaths(const std::vector<FolderRecord>& folders, const ResolveFn& resolve)
    : m_folders(folders) {
    std::unordered_map<std::string_view, std::uint32_t> rootOfText;
    std::vector<bool> resolved; // by entry of m_roots
    m_rootOf.reserve(folders.size());
    for (const FolderRecord& folder : folders) {
        if (folder.parent != FolderRecord::kNoParent) {
            m_rootOf.push_back(m_rootOf[folder.parent]);
            continue;
        }
        const std::string_view text = std::string_view(folder.part).substr(0, folder.rootLength);
        const auto [at, added] =
            rootOfText.emplace(text, static_cast<std::uint32_t>(m_roots.size()));
        if (added) {
            m_roots.emplace_back(text);
            resolved.push_back(false);
        }
        const std::uint32_t root = at->second;
        m_rootOf.push_back(root);
        // A folder that was never listed has no files to order.
        if (resolved[root] || !folder.id.Known())
            continue;
        resolved[root] = true;
        std::string real = resolve(std::string(text), folder.id);
        if (real.empty())
            continue;
        // The root folder's path ends in the separator that its names bring again.
        if (real.back() == kSeparator)
            real.pop_back();
        m_roots[root] = std::move(real);
    }
}

std::string OrderPaths::Path(std::uint32_t folder, std::string_view name) const {
    const std::string& root = m_roots[m_rootOf[folder]];
    std::string path = root;
    AppendFolderText(m_folders, folder, path, true, name.size());
    path.append(name);
    return path;
}

} // namespace dupsweep
