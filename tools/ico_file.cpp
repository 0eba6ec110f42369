// Reads and writes the .ico container.
#include "ico_file.h"

#include "byte_writer.h"

#include <cstddef>

namespace {

constexpr std::size_t kDirectoryBytes = 6; // reserved, type, count
constexpr std::size_t kEntryBytes = 16;
constexpr std::uint32_t kIconType = 1; // 2 would be a cursor

} // namespace

bool ReadIco(const std::vector<std::uint8_t>& file, std::vector<IcoImage>& images) {
    images.clear();
    if (file.size() < kDirectoryBytes || ReadLittleEndian(file, 0, 2) != 0 ||
        ReadLittleEndian(file, 2, 2) != kIconType) {
        return false;
    }
    const std::size_t count = ReadLittleEndian(file, 4, 2);
    // The whole directory has to fit before an entry is read, because ReadLittleEndian checks no
    // bounds: one image needs 6 + 16 = 22 bytes.
    if (count == 0 || file.size() < kDirectoryBytes + count * kEntryBytes) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kDirectoryBytes + i * kEntryBytes;
        const std::size_t size = ReadLittleEndian(file, entry + 8, 4);
        const std::size_t offset = ReadLittleEndian(file, entry + 12, 4);
        // The first test keeps the subtraction from wrapping below zero, and subtracting avoids a
        // sum offset + size that could overflow a 32-bit size_t.
        if (offset > file.size() || size > file.size() - offset) {
            // Drops the images already taken from earlier entries, so a failure never leaves a
            // partial list.
            images.clear();
            return false;
        }
        IcoImage image;
        // The side bytes are kept raw: a 0 for 256 pixels stays 0, and EncodeIco writes it back
        // unchanged.
        image.width = file[entry];
        image.height = file[entry + 1];
        image.colourCount = file[entry + 2];
        image.planes = static_cast<std::uint16_t>(ReadLittleEndian(file, entry + 4, 2));
        image.bitCount = static_cast<std::uint16_t>(ReadLittleEndian(file, entry + 6, 2));
        image.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                           file.begin() + static_cast<std::ptrdiff_t>(offset + size));
        images.push_back(image);
    }
    return true;
}

std::vector<std::uint8_t> EncodeIco(const std::vector<IcoImage>& images) {
    std::vector<std::uint8_t> out;
    PutLittleEndian(out, 0, 2);
    PutLittleEndian(out, kIconType, 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(images.size()), 2);
    // The first image starts right behind the directory: with two images at 6 + 2 * 16 = 38, and
    // if it holds 100 bytes the second starts at 138.
    std::size_t offset = kDirectoryBytes + images.size() * kEntryBytes;
    for (const IcoImage& image : images) {
        out.push_back(image.width);
        out.push_back(image.height);
        out.push_back(image.colourCount);
        out.push_back(0); // reserved
        PutLittleEndian(out, image.planes, 2);
        PutLittleEndian(out, image.bitCount, 2);
        PutLittleEndian(out, static_cast<std::uint32_t>(image.bytes.size()), 4);
        PutLittleEndian(out, static_cast<std::uint32_t>(offset), 4);
        offset += image.bytes.size();
    }
    // Has to follow the entries' order with nothing in between, since the offsets above were
    // summed that way.
    for (const IcoImage& image : images) {
        out.insert(out.end(), image.bytes.begin(), image.bytes.end());
    }
    return out;
}
