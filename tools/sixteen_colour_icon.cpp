// Brings a 32-bit icon image down to the classic 16 colours.
#include "sixteen_colour_icon.h"

#include "bmp_writer.h"
#include "byte_writer.h"

#include <cstddef>

namespace {

// The decoder tests its input against kInfoHeaderBytes and kUncompressed and the encoder writes
// the same two, so a change to either affects both directions.
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kColourBits = 4;
constexpr std::uint32_t kMaskBits = 1;
constexpr std::uint32_t kTrueColourBits = 32;
constexpr std::uint32_t kUncompressed = 0;

// Takes int because a difference of two channels can be negative; three squares add up to at most
// 3 x 255 x 255 = 195075.
int Square(int value) {
    return value * value;
}

} // namespace

int NearestClassicColour(Rgb colour) {
    int nearest = 0;
    int nearestDistance = -1;
    for (std::size_t i = 0; i < kClassicPalette.size(); ++i) {
        const Rgb& entry = kClassicPalette[i];
        const int distance = Square(colour.red - entry.red) + Square(colour.green - entry.green) +
                             Square(colour.blue - entry.blue);
        // A negative distance means no entry has been tried yet, so entry 0 is taken at once. The
        // strict comparison keeps the lower index on a tie: (64, 0, 0) is 4096 from both black and
        // dark red, and stays 0.
        if (nearestDistance < 0 || distance < nearestDistance) {
            nearest = static_cast<int>(i);
            nearestDistance = distance;
        }
    }
    return nearest;
}

bool DecodeIconImage32(const std::vector<std::uint8_t>& bitmap, int side,
                       std::vector<IconPixel>& pixels) {
    // Emptied before any check, so a refused bitmap leaves no pixels of an earlier call behind.
    pixels.clear();
    if (side <= 0 || bitmap.size() < kInfoHeaderBytes) {
        return false;
    }
    const std::uint32_t headerBytes = ReadLittleEndian(bitmap, 0, 4);
    const std::size_t pixelBytes = static_cast<std::size_t>(side) * side * 4;
    // A header longer than 40 bytes is accepted, as the pixels are found from its own length
    // field. The total size is compared with headerBytes before the subtraction, which is unsigned
    // and would otherwise wrap round. Only the colour pixels must be present: 4096 bytes for side
    // 32.
    if (headerBytes < kInfoHeaderBytes ||
        ReadLittleEndian(bitmap, 4, 4) != static_cast<std::uint32_t>(side) ||
        ReadLittleEndian(bitmap, 8, 4) != 2u * static_cast<std::uint32_t>(side) ||
        ReadLittleEndian(bitmap, 12, 2) != 1 ||
        ReadLittleEndian(bitmap, 14, 2) != kTrueColourBits ||
        ReadLittleEndian(bitmap, 16, 4) != kUncompressed || bitmap.size() < headerBytes ||
        bitmap.size() - headerBytes < pixelBytes) {
        return false;
    }
    pixels.resize(static_cast<std::size_t>(side) * side);
    for (int row = 0; row < side; ++row) {
        // Turns the bottom-up rows over: with side 32, row 0 is read 31 x 128 = 3968 bytes after
        // the header. Rows of 4-byte pixels need no padding.
        const std::size_t stored =
            headerBytes + static_cast<std::size_t>(side - 1 - row) * side * 4;
        for (int x = 0; x < side; ++x) {
            const std::uint8_t* bgra = bitmap.data() + stored + static_cast<std::size_t>(x) * 4;
            pixels[static_cast<std::size_t>(row) * side + x] =
                IconPixel{{bgra[2], bgra[1], bgra[0]}, bgra[3]};
        }
    }
    return true;
}

IcoImage EncodeSixteenColourImage(int side, const std::vector<IconPixel>& pixels) {
    std::vector<std::uint32_t> colours(pixels.size());
    std::vector<std::uint32_t> mask(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Partial opacity is not blended: alpha 127 becomes fully transparent, 128 fully drawn.
        const bool opaque = pixels[i].alpha >= kOpaqueAlpha;
        colours[i] =
            opaque ? static_cast<std::uint32_t>(NearestClassicColour(pixels[i].colour)) : 0;
        mask[i] = opaque ? 0 : 1;
    }
    // Packed before the header is written, because the header states their combined size.
    const std::vector<std::uint8_t> colourRows = PackRows(side, side, kColourBits, colours, false);
    const std::vector<std::uint8_t> maskRows = PackRows(side, side, kMaskBits, mask, false);

    IcoImage image;
    // A side of 256 becomes 0 in this byte, which is how icon directories express 256.
    image.width = static_cast<std::uint8_t>(side);
    image.height = static_cast<std::uint8_t>(side);
    image.colourCount = static_cast<std::uint8_t>(kClassicPalette.size());
    image.planes = 1;
    image.bitCount = kColourBits;
    // Everything below appends to the image's own bytes, so the order of the calls is the layout
    // of the bitmap.
    std::vector<std::uint8_t>& out = image.bytes;
    PutLittleEndian(out, kInfoHeaderBytes, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(side), 4);
    PutLittleEndian(out, 2u * static_cast<std::uint32_t>(side), 4); // colour rows, then the mask
    PutLittleEndian(out, 1, 2);                                     // planes
    PutLittleEndian(out, kColourBits, 2);
    PutLittleEndian(out, kUncompressed, 4);
    // For side 32 this is 32 rows of 16 bytes plus 32 of 4, 640 in all.
    PutLittleEndian(out, static_cast<std::uint32_t>(colourRows.size() + maskRows.size()), 4);
    PutLittleEndian(out, 0, 4); // no resolution
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(kClassicPalette.size()), 4); // colours used
    PutLittleEndian(out, 0, 4);                                                  // all important
    PutPalette(out, std::vector<Rgb>(kClassicPalette.begin(), kClassicPalette.end()), 4);
    out.insert(out.end(), colourRows.begin(), colourRows.end());
    out.insert(out.end(), maskRows.begin(), maskRows.end());
    return image;
}
