// The byte-level pieces the picture and icon writers share: little-endian
// fields and writing a finished file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends the low `bytes` bytes of `value`, lowest first.
void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes);

// Writes `bytes` to `path`; false when the file cannot be written completely.
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
