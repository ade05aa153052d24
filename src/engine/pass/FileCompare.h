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

// Compares two open files from where they stand to the end of each,
// whatever size they were opened with: equal only when both end together.
// Failed when either read fails, with its reason in that file's Error().
Comparison CompareOpenFiles(ReadOnlyFile& a, ReadOnlyFile& b);

} // namespace dupsweep
