// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace dupsweep::test {

// A scratch folder for one Windows test, in the system's temporary folder,
// removed with everything in it at the end. Paths are UTF-8, as the engine
// takes them, with "\" between names.
class WinTree {
  public:
    WinTree();
    ~WinTree();
    WinTree(const WinTree&) = delete;
    WinTree& operator=(const WinTree&) = delete;

    // The folder's path without a trailing separator.
    const std::string& Root() const { return m_root; }
    std::string Path(std::string_view relative) const;
    // Writes a file (folders made as needed) and returns its full path.
    std::string Write(std::string_view relative, std::string_view content);
    std::string MakeDir(std::string_view relative);

  private:
    std::string m_root;
};

// Adds file attributes (FILE_ATTRIBUTE_HIDDEN ...) to what is at the path.
void AddAttributes(const std::string& path, unsigned long attributes);
unsigned long AttributesOf(const std::string& path);

} // namespace dupsweep::test
