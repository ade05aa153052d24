// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/OwnedDir.h"

namespace dupsweep {

OwnedDir::~OwnedDir() {
    if (m_dir)
        closedir(m_dir);
}

} // namespace dupsweep
