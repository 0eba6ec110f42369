// The byte-level pieces the picture and icon tools share: little-endian
// fields, written and read back, and writing a finished file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Appends the low `bytes` bytes of `value`, lowest first.
void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes);
// The `bytes`-byte field at `at`, lowest byte first; the caller has checked
// that it lies inside `in`.
std::uint32_t ReadLittleEndian(const std::vector<std::uint8_t>& in, std::size_t at, int bytes);

// Writes `bytes` to `path`; false when the file cannot be written completely.
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
