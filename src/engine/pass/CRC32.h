// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"
#include "platform/ReadOnlyFile.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace dupsweep {

// The reflected CRC-32 table of zlib and PNG (polynomial 0xEDB88320).
extern const std::array<std::uint32_t, 256> CRC32Table;

// Runs the checksum register over `count` bytes. No start or final step: a
// whole checksum starts the register at 0xFFFFFFFF and complements it at the end.
void UpdateCRC32(const void* data, std::uint32_t count, std::uint32_t& crc);

// The file could not be opened (missing, denied, not an ordinary file).
class ChecksumOpenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// No memory for the read buffer.
class ChecksumMemoryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// CRC-32 of the whole file, read in blocks up to the size it had when opened.
// errorFlag is 1 (and checksum 0) when fewer bytes could be read; the two
// error classes above leave the call for every other failure. When `opened` is
// given it receives the file's stamp at the moment it was opened.
void FileCRC32(const std::string& fileName, std::uint32_t& checksum, std::int16_t& errorFlag,
               FileStamp* opened = nullptr);
// The same for a file opened the way its location says.
void FileCRC32(const FileLocation& file, std::uint32_t& checksum, std::int16_t& errorFlag,
               FileStamp* opened = nullptr);

} // namespace dupsweep
