// A small writer of uncompressed 24-bit BMP files.
#include "bmp_writer.h"

#include "byte_writer.h"

std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::vector<Rgb>& pixels) {
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> out;
    out.reserve(54 + imageBytes);
    out.push_back('B');
    out.push_back('M');
    PutLittleEndian(out, 54 + imageBytes, 4); // bfSize
    PutLittleEndian(out, 0, 4);               // reserved
    PutLittleEndian(out, 54, 4);              // bfOffBits
    PutLittleEndian(out, 40, 4);              // biSize
    PutLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(height), 4);
    PutLittleEndian(out, 1, 2);  // planes
    PutLittleEndian(out, 24, 2); // bits per pixel
    PutLittleEndian(out, 0, 4);  // no compression
    PutLittleEndian(out, imageBytes, 4);
    PutLittleEndian(out, 2835, 4); // 72 dpi
    PutLittleEndian(out, 2835, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 0, 4);
    for (int row = height - 1; row >= 0; --row) {
        for (int column = 0; column < width; ++column) {
            const Rgb& p = pixels[static_cast<std::size_t>(row) * width + column];
            out.push_back(p.blue);
            out.push_back(p.green);
            out.push_back(p.red);
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < rowBytes; ++pad) {
            out.push_back(0);
        }
    }
    return out;
}

bool WriteBmp24(const std::string& path, int width, int height, const std::vector<Rgb>& pixels) {
    return WriteFileBytes(path, EncodeBmp24(width, height, pixels));
}
