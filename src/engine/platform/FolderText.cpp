// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderText.h"

#include "platform/FileSystem.h"

namespace dupsweep {

// Builds and splits folder texts by scanning for the system's separator, without touching the
// disk. RootLength marks the part that splitting and trimming must leave whole, and joining rests
// on WithSeparator, which turns an empty text into the separator alone.
std::string WithSeparator(const std::string& folder) {
    return !folder.empty() && folder.back() == kSeparator ? folder : folder + kSeparator;
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
    return WithSeparator(folder) + name;
}

// With a root of one character, "/a//b/" gives "/", "/a" and "/a//b".
std::vector<std::string> FoldersDownTo(const std::string& folder) {
    const std::size_t root = RootLength(folder);
    std::vector<std::string> chain{folder.substr(0, root)};
    for (std::size_t at = root; at < folder.size();) {
        std::size_t end = folder.find(kSeparator, at);
        if (end == std::string::npos)
            end = folder.size();
        // A doubled separator makes an empty name, which adds no folder.
        if (end > at)
            chain.push_back(folder.substr(0, end));
        at = end + 1;
    }
    return chain;
}

std::string LastFolderName(const std::string& folder) {
    const std::size_t root = RootLength(folder);
    if (folder.size() <= root)
        return folder;
    std::string trimmed = folder;
    // Trailing separators go first, or the name found would be empty; the root keeps its own.
    while (trimmed.size() > root && trimmed.back() == kSeparator)
        trimmed.pop_back();
    const std::size_t separator = trimmed.find_last_of(kSeparator);
    return separator == std::string::npos ? trimmed : trimmed.substr(separator + 1);
}

std::string FileUrlPath(const std::string& absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url;
    if (absolutePath.empty() || absolutePath.front() != kSeparator)
        url += '/'; // a drive: file:///C:/...
    const std::size_t root = RootLength(absolutePath);
    for (std::size_t i = 0; i < absolutePath.size(); ++i) {
        const char c = absolutePath[i];
        // Unsigned, because a negative char would index outside kHex below.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                           c == '~' || (c == ':' && i < root); // a drive's colon
        if (c == kSeparator)
            url += '/';
        else if (plain)
            url += c;
        else {
            // High half first: byte 0x20, a space, becomes "%20".
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

} // namespace dupsweep
