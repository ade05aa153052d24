// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <dirent.h>
#include <string>

namespace dupsweep {

// A folder opened for reading its entries with opendir, closed when its
// owner goes, on every path out.
class OwnedDir {
  public:
    explicit OwnedDir(const std::string& path) : m_dir(opendir(path.c_str())) {}
    OwnedDir(const OwnedDir&) = delete;
    OwnedDir& operator=(const OwnedDir&) = delete;
    ~OwnedDir();

    bool IsOpen() const { return m_dir != nullptr; }
    DIR* Get() const { return m_dir; }

  private:
    DIR* m_dir;
};

} // namespace dupsweep
