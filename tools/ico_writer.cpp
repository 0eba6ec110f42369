// A small writer of 32 x 32, 16-colour Windows icon files.
#include "ico_writer.h"

#include "bmp_writer.h"
#include "byte_writer.h"

namespace {

constexpr std::uint32_t kHeaderBytes = 40;
constexpr std::uint32_t kPaletteBytes = 16 * 4;
constexpr std::uint32_t kColourRowBytes = kIconSide / 2; // 4 bits a pixel, already 4-aligned
constexpr std::uint32_t kMaskRowBytes = 4;               // 1 bit a pixel, padded to 4 bytes
constexpr std::uint32_t kColourBytes = kColourRowBytes * kIconSide;
constexpr std::uint32_t kMaskBytes = kMaskRowBytes * kIconSide;
constexpr std::uint32_t kImageBytes = kHeaderBytes + kPaletteBytes + kColourBytes + kMaskBytes;
constexpr std::uint32_t kImageOffset = 6 + 16; // directory and its one entry

} // namespace

std::vector<std::uint8_t> EncodeIcon(const IconImage& image) {
    std::vector<std::uint8_t> out;
    out.reserve(kImageOffset + kImageBytes);
    // Icon directory: reserved, type 1 (icon), one image.
    PutLittleEndian(out, 0, 2);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, 1, 2);
    // Its entry: width, height, colour count, reserved, planes, bits per pixel.
    out.push_back(kIconSide);
    out.push_back(kIconSide);
    out.push_back(16);
    out.push_back(0);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, 4, 2);
    PutLittleEndian(out, kImageBytes, 4);
    PutLittleEndian(out, kImageOffset, 4);
    // Bitmap header; the height counts colour bits and mask together.
    PutLittleEndian(out, kHeaderBytes, 4);
    PutLittleEndian(out, kIconSide, 4);
    PutLittleEndian(out, 2 * kIconSide, 4);
    PutLittleEndian(out, 1, 2); // planes
    PutLittleEndian(out, 4, 2); // bits per pixel
    PutLittleEndian(out, 0, 4); // no compression
    PutLittleEndian(out, kColourBytes + kMaskBytes, 4);
    PutLittleEndian(out, 0, 4); // no resolution
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 16, 4); // colours used
    PutLittleEndian(out, 0, 4);  // all important
    PutPalette(out, std::vector<Rgb>(image.palette.begin(), image.palette.end()), 4);
    // Colour bits. Transparent pixels are index 0 there: the mask clears the
    // screen under them and a black colour leaves it as it was.
    for (int row = kIconSide - 1; row >= 0; --row) {
        for (int column = 0; column < kIconSide; column += 2) {
            std::uint8_t pair = 0;
            for (int half = 0; half < 2; ++half) {
                const std::uint8_t index = image.pixels[row * kIconSide + column + half];
                const std::uint8_t nibble = index == kIconTransparent ? 0 : (index & 0x0F);
                pair = static_cast<std::uint8_t>(pair | (nibble << (half == 0 ? 4 : 0)));
            }
            out.push_back(pair);
        }
    }
    // Mask bits.
    for (int row = kIconSide - 1; row >= 0; --row) {
        for (int byte = 0; byte < kIconSide / 8; ++byte) {
            std::uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                if (image.pixels[row * kIconSide + byte * 8 + bit] == kIconTransparent) {
                    bits = static_cast<std::uint8_t>(bits | (0x80 >> bit));
                }
            }
            out.push_back(bits);
        }
    }
    return out;
}

bool WriteIcon(const std::string& path, const IconImage& image) {
    return WriteFileBytes(path, EncodeIcon(image));
}
