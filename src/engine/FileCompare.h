#pragma once

#include "platform/FileStamp.h"

#include <string>

namespace dupsweep {

enum class Comparison { Same, Different, Failed };

// Compares two files byte for byte. Each must still be the file its stamp
// describes (same identity, size and modification time); otherwise, or when
// either cannot be read, the answer is Failed.
Comparison CompareFiles(const std::string& pathA, const FileStamp& expectA,
                        const std::string& pathB, const FileStamp& expectB);

} // namespace dupsweep
