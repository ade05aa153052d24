#pragma once

#include <span>

namespace dupsweep {

// The block buffer that every file read of the engine goes through: allocated
// once and reused for every file, so memory stays flat whatever the file size.
// Two halves, for reading two files side by side.
std::span<unsigned char> ReadBuffer();
std::span<unsigned char> SecondReadBuffer();

} // namespace dupsweep
