// SPDX-License-Identifier: GPL-3.0-or-later
// What the trash does the same way on every system.
#include "platform/Trash.h"

#include <cstdio>

namespace dupsweep {

Trash::Trash(FolderHandle files, FolderHandle info)
    : m_files(std::move(files)), m_info(std::move(info)) {}

std::string TrashInfoPath(const std::string& absolutePath) {
    std::string encoded;
    for (const char c : absolutePath) {
        // Where char is signed, a byte such as 0xE9 would be negative and print as more than two
        // hex digits without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '.' || c == '_' ||
            c == '~') {
            encoded.push_back(c);
        } else {
            // Holds the percent sign, two digits and the ending zero: a space becomes "%20".
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            encoded += hex;
        }
    }
    return encoded;
}

} // namespace dupsweep
