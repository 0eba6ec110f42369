// Our writer of BMP files.
#include "bmp_writer.h"

#include "byte_writer.h"

#include <cstddef>

namespace {

// Builds BMP files in memory from a layout that gives each header field. WriteBmp appends the
// parts in file order to one byte vector, while PixelDataOffset adds up the sizes of the same
// parts beforehand, so a change to one needs the same change in the other. PackRows and RleStream
// make bytes for the layout's pixelData, plain or run-length encoded. EncodeBmp24 is the short
// path through PackRows and WriteBmp, and WriteBmp24 puts its result on disk.
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;      // 16-bit width and height
constexpr std::uint32_t kInfoHeaderBytes = 40;      // the first with compression
constexpr std::uint32_t kOs2HeaderBytes = 64;       // no masks, no colour space
constexpr std::uint32_t kFirstMaskHeaderBytes = 52; // red, green, blue masks
constexpr std::uint32_t kAlphaMaskHeaderBytes = 56; // and alpha
constexpr std::uint32_t kV4HeaderBytes = 108;       // and a colour space
constexpr std::uint32_t kV5HeaderBytes = 124;       // and a rendering intent
constexpr std::uint32_t kV5IntentOffset = 108;
constexpr std::uint32_t kSrgbColourSpace = 0x73524742u; // 'sRGB'
constexpr std::uint32_t kIntentPictures = 4;
constexpr std::uint32_t kPixelsPerMetre = 2835; // 72 dpi
constexpr std::uint8_t kGapByte = 0xEE;

int PaletteEntryBytes(const BmpLayout& layout) {
    return layout.headerSize == kCoreHeaderBytes ? 3 : 4;
}

std::uint32_t PaletteBytes(const BmpLayout& layout) {
    return static_cast<std::uint32_t>(layout.palette.size()) *
           static_cast<std::uint32_t>(PaletteEntryBytes(layout));
}

// The three masks that follow a 40-byte header with BITFIELDS.
std::uint32_t MaskBytes(const BmpLayout& layout) {
    return layout.headerSize == kInfoHeaderBytes && layout.compression == kBmpBitfields ? 12 : 0;
}

} // namespace

// With a 12-byte header and 256 colours this gives 14 + 12 + 256 * 3 = 794; with a 40-byte
// BITFIELDS header and no palette, 14 + 40 + 12 = 66.
std::uint32_t PixelDataOffset(const BmpLayout& layout) {
    return kFileHeaderBytes + layout.headerSize + MaskBytes(layout) + PaletteBytes(layout) +
           layout.gap;
}

std::vector<std::uint8_t> WriteBmp(const BmpLayout& layout) {
    const std::uint32_t offset = PixelDataOffset(layout);
    std::vector<std::uint8_t> out;
    out.reserve(offset + layout.pixelData.size());
    out.push_back('B');
    out.push_back('M');
    PutLittleEndian(out, offset + static_cast<std::uint32_t>(layout.pixelData.size()), 4);
    PutLittleEndian(out, 0, 4); // reserved
    PutLittleEndian(out, offset, 4);
    // Header positions below count from here, not from the start of the file.
    const std::size_t infoStart = out.size();
    PutLittleEndian(out, layout.headerSize, 4);
    const int sizeBytes = layout.headerSize == kCoreHeaderBytes ? 2 : 4;
    // The casts keep the two's complement bits, so a height of -2 is stored as FE FF FF FF and
    // still reads as top row first.
    PutLittleEndian(out, static_cast<std::uint32_t>(layout.width), sizeBytes);
    PutLittleEndian(out, static_cast<std::uint32_t>(layout.height), sizeBytes);
    PutLittleEndian(out, layout.planes, 2);
    PutLittleEndian(out, layout.bitCount, 2);
    if (layout.headerSize >= kInfoHeaderBytes) {
        PutLittleEndian(out, layout.compression, 4);
        PutLittleEndian(out, static_cast<std::uint32_t>(layout.pixelData.size()), 4);
        PutLittleEndian(out, kPixelsPerMetre, 4);
        PutLittleEndian(out, kPixelsPerMetre, 4);
        PutLittleEndian(out, layout.colorsUsed, 4);
        PutLittleEndian(out, 0, 4); // all colours important
    }
    // The 64-byte header is longer than 52 but has no masks at this place, so size alone cannot
    // decide.
    if (layout.headerSize >= kFirstMaskHeaderBytes && layout.headerSize != kOs2HeaderBytes) {
        for (int i = 0; i < (layout.headerSize >= kAlphaMaskHeaderBytes ? 4 : 3); ++i) {
            PutLittleEndian(out, layout.masks[i], 4);
        }
    }
    if (layout.headerSize >= kV4HeaderBytes && layout.headerSize != kOs2HeaderBytes) {
        PutLittleEndian(out, kSrgbColourSpace, 4);
    }
    // Zeros fill whatever fields were not written: 24 bytes for a 64-byte header, 48 for a
    // 108-byte one. The palette would otherwise start inside the header.
    while (out.size() < infoStart + layout.headerSize) {
        out.push_back(0);
    }
    // Patched in after the padding, because byte 108 of the header does not exist before it. The
    // field's three higher bytes stay zero.
    if (layout.headerSize == kV5HeaderBytes) {
        out[infoStart + kV5IntentOffset] = kIntentPictures;
    }
    if (MaskBytes(layout) != 0) {
        for (int i = 0; i < 3; ++i) {
            PutLittleEndian(out, layout.masks[i], 4);
        }
    }
    PutPalette(out, layout.palette, PaletteEntryBytes(layout));
    out.insert(out.end(), layout.gap, kGapByte);
    out.insert(out.end(), layout.pixelData.begin(), layout.pixelData.end());
    return out;
}

std::vector<std::uint8_t> PackRows(int width, int rows, int bitCount,
                                   const std::vector<std::uint32_t>& values, bool topDown) {
    // Rounds the row's bits up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 units, so 16 bytes with one of padding.
    const std::size_t stride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    std::vector<std::uint8_t> out(stride * rows, 0);
    for (int fileRow = 0; fileRow < rows; ++fileRow) {
        const int y = topDown ? fileRow : rows - 1 - fileRow;
        std::uint8_t* row = out.data() + stride * fileRow;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = values[static_cast<std::size_t>(y) * width + x];
            if (bitCount < 8) {
                const int bitPos = x * bitCount;
                // The leftmost pixel takes the highest bits. For 1 bit and x = 10, bitPos is 10,
                // so the pixel goes to byte 1 with shift 5. The OR relies on the zeroed buffer and
                // on v fitting in bitCount bits; a larger value would spill into the pixel to its
                // left.
                const int shift = 8 - bitCount - bitPos % 8;
                row[bitPos / 8] |= static_cast<std::uint8_t>(v << shift);
            } else {
                for (int b = 0; b < bitCount / 8; ++b) {
                    row[x * (bitCount / 8) + b] = static_cast<std::uint8_t>(v >> (8 * b));
                }
            }
        }
    }
    return out;
}

void PutPalette(std::vector<std::uint8_t>& out, const std::vector<Rgb>& palette, int entryBytes) {
    for (const Rgb& c : palette) {
        out.push_back(c.blue);
        out.push_back(c.green);
        out.push_back(c.red);
        if (entryBytes == 4) {
            out.push_back(0);
        }
    }
}

// Both numbers are cut to a byte, so a run holds at most 255 pixels. A count of 0 makes the pair
// an escape command, which the methods below use.
void RleStream::Run(int count, int value) {
    bytes.push_back(static_cast<std::uint8_t>(count));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

void RleStream::Literal(const std::vector<int>& values) {
    bytes.push_back(0);
    // The length counts pixels, not bytes, in both modes.
    bytes.push_back(static_cast<std::uint8_t>(values.size()));
    std::size_t written = 0;
    if (fourBit) {
        for (std::size_t i = 0; i < values.size(); i += 2) {
            // An odd count leaves the last low nibble 0. Indices must stay within 0..15 here, or
            // they would run into their neighbour.
            const int low = i + 1 < values.size() ? values[i + 1] : 0;
            bytes.push_back(static_cast<std::uint8_t>(values[i] << 4 | low));
            ++written;
        }
    } else {
        for (int v : values) {
            bytes.push_back(static_cast<std::uint8_t>(v));
            ++written;
        }
    }
    // Five 4-bit values fill three bytes and get one byte of padding; the two leading command
    // bytes are even already and need no counting.
    if (written % 2 != 0) {
        bytes.push_back(0);
    }
}

void RleStream::EndOfLine() {
    Run(0, 0);
}

void RleStream::EndOfBitmap() {
    Run(0, 1);
}

void RleStream::Delta(int right, int up) {
    Run(0, 2);
    bytes.push_back(static_cast<std::uint8_t>(right));
    bytes.push_back(static_cast<std::uint8_t>(up));
}

std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::vector<Rgb>& pixels) {
    std::vector<std::uint32_t> values;
    values.reserve(pixels.size());
    for (const Rgb& p : pixels) {
        // Red goes highest because PackRows stores the lowest byte first, which gives the file's
        // order of blue, green, red.
        values.push_back(static_cast<std::uint32_t>(p.red) << 16 |
                         static_cast<std::uint32_t>(p.green) << 8 | p.blue);
    }
    // The defaults supply the 40-byte header, 24 bits and no compression. The positive height must
    // agree with topDown being false below, or the picture would appear upside down.
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.pixelData = PackRows(width, height, 24, values, false);
    return WriteBmp(layout);
}

bool WriteBmp24(const std::string& path, int width, int height, const std::vector<Rgb>& pixels) {
    return WriteFileBytes(path, EncodeBmp24(width, height, pixels));
}
