// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"
#include "platform/ReadOnlyFile.h"

#include <string>

namespace dupsweep {

enum class Comparison { Same, Different, Failed };

// Compares two files byte for byte. Each must still be the file its stamp
// describes (same identity, size and modification time); otherwise, or when
// either cannot be read, the answer is Failed.
Comparison CompareFiles(const FileLocation& fileA, const FileStamp& expectA,
                        const FileLocation& fileB, const FileStamp& expectB);

} // namespace dupsweep
