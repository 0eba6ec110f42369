// Little-endian fields and whole files for the picture and icon tools.
#include "byte_writer.h"

#include <cstdio>

// Shifts pick the bytes out, so the order does not depend on the host's own: 0x1234 in 2 bytes
// goes out as 34 12.
void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

std::uint32_t ReadLittleEndian(const std::vector<std::uint8_t>& in, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    // Goes from the highest byte down, each shift making room for the next: 34 12 gives 0x12, then
    // 0x1234.
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | in[at + static_cast<std::size_t>(i)];
    }
    return value;
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closed even after a short write; buffered bytes may also fail only here.
    return std::fclose(file) == 0 && written;
}
