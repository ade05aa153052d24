// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dupsweep::test {

// A scratch folder for one test, removed with everything in it at the end.
class TempTree {
  public:
    TempTree();
    // Made in that folder rather than the system's scratch folder: on a
    // file system of the test's choice.
    explicit TempTree(const std::string& under);
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The folder's path without a trailing separator.
    const std::string& Root() const { return m_root; }
    // Root joined with a relative path.
    std::string Path(std::string_view relative) const;
    // Writes a file (folders created as needed) and returns its full path.
    std::string Write(std::string_view relative, std::string_view content);
    std::string MakeDir(std::string_view relative);
    // Writes a file `depth` folders down, each named `folderName`, made one
    // inside the other so that the whole path may pass what a path text can
    // hold; returns the folders' part of the relative path.
    std::string WriteDeep(int depth, const std::string& folderName, const std::string& fileName,
                          std::string_view content);

  private:
    std::string m_root;
};

std::string ReadAll(const std::string& path);

// Puts the file's bytes out of memory, as on a disk nobody has read since the
// machine started: true when the system no longer holds its first byte.
bool EvictFromMemory(const std::string& path);

} // namespace dupsweep::test
