// The fully defined copy of a BMP file handed to a reference decoder.
#include "defined_copy.h"

#include "bmp_format.h"
#include "byte_writer.h"

#include <cstddef>
#include <cstdlib>

namespace {

constexpr std::size_t kFileSize = 2;        // 32 bits: the length of the whole file
constexpr std::size_t kInfoImageBytes = 20; // 32 bits: the length of the pixel data
constexpr std::size_t kRlePairBytes = 2;
constexpr std::size_t kRleDeltaBytes = 4;
constexpr int kLongestRun = 255;
constexpr std::uint8_t kFillIndex = 0;

void Write(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The header fields the two changes need.
struct Shape {
    std::uint32_t headerSize;
    std::uint32_t offBits;
    int width;
    int rows;
    bool topDown;
    int bitCount;
    std::uint32_t compression;
    std::uint32_t colorsUsed;
};

std::string ReadShape(const std::vector<std::uint8_t>& file, Shape& shape) {
    if (file.size() < kFileInfoHeader + kInfoSizeBytes) {
        return "shorter than its headers";
    }
    shape.headerSize = ReadLittleEndian(file, kFileInfoHeader, 4);
    shape.offBits = ReadLittleEndian(file, kFileOffBits, 4);
    const bool core = shape.headerSize == kCoreHeaderBytes;
    const bool counted = shape.headerSize >= kInfoHeaderBytes;
    if (file.size() < kFileInfoHeader + shape.headerSize || shape.headerSize < kCoreHeaderBytes ||
        shape.offBits > file.size() || shape.offBits < kFileInfoHeader + shape.headerSize) {
        return "shorter than its headers";
    }
    const std::size_t at = kFileInfoHeader;
    if (core) {
        shape.width = static_cast<std::int16_t>(ReadLittleEndian(file, at + kCoreWidth, 2));
        const int height = static_cast<std::int16_t>(ReadLittleEndian(file, at + kCoreHeight, 2));
        shape.rows = std::abs(height);
        shape.topDown = height < 0;
        shape.bitCount = static_cast<int>(ReadLittleEndian(file, at + kCoreBitCount, 2));
    } else {
        shape.width = static_cast<std::int32_t>(ReadLittleEndian(file, at + kInfoWidth, 4));
        const std::int32_t height =
            static_cast<std::int32_t>(ReadLittleEndian(file, at + kInfoHeight, 4));
        shape.rows = height < 0 ? -height : height;
        shape.topDown = height < 0;
        shape.bitCount = static_cast<int>(ReadLittleEndian(file, at + kInfoBitCount, 2));
    }
    shape.compression = counted ? ReadLittleEndian(file, at + kInfoCompression, 4) : kRgb;
    shape.colorsUsed = counted ? ReadLittleEndian(file, at + kInfoColorsUsed, 4) : 0;
    return "";
}

// How many palette entries the file gives: a colour count of 0 means all the
// depth allows; headers without a count have the palette run up to the pixels.
std::size_t PaletteEntries(const Shape& shape) {
    std::size_t entries = std::size_t{1} << shape.bitCount;
    if (shape.headerSize < kInfoHeaderBytes) {
        const std::size_t entryBytes =
            shape.headerSize == kCoreHeaderBytes ? kCorePaletteEntryBytes : kPaletteEntryBytes;
        const std::size_t room = (shape.offBits - kFileInfoHeader - shape.headerSize) / entryBytes;
        entries = room < entries ? room : entries;
    } else if (shape.colorsUsed != 0 && shape.colorsUsed < entries) {
        entries = shape.colorsUsed;
    }
    return entries;
}

std::string ReplaceIndicesPastPalette(std::vector<std::uint8_t>& file, const Shape& shape) {
    if (shape.width <= 0) {
        return "no pixels in a row";
    }
    const std::size_t entries = PaletteEntries(shape);
    const std::size_t stride =
        (static_cast<std::size_t>(shape.width) * shape.bitCount + 31) / 32 * kRowAlignment;
    if ((file.size() - shape.offBits) / stride < static_cast<std::size_t>(shape.rows)) {
        return "pixel rows cut short";
    }
    const unsigned valueMask = (1u << shape.bitCount) - 1u;
    for (int row = 0; row < shape.rows; ++row) {
        for (int x = 0; x < shape.width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * shape.bitCount;
            std::uint8_t& byte = file[shape.offBits + row * stride + bit / 8];
            const int shift = 8 - shape.bitCount - static_cast<int>(bit % 8);
            if (((byte >> shift) & valueMask) >= entries) {
                byte = static_cast<std::uint8_t>(byte & ~(valueMask << shift));
            }
        }
    }
    return "";
}

// Runs of index 0 over `pixels` pixels that the stream skips (for RLE4 the
// byte gives index 0 to both halves).
void PutFill(std::vector<std::uint8_t>& out, int pixels) {
    while (pixels > 0) {
        const int run = pixels < kLongestRun ? pixels : kLongestRun;
        out.push_back(static_cast<std::uint8_t>(run));
        out.push_back(kFillIndex);
        pixels -= run;
    }
}

// From (x, row) to the start of `toRow`: the rest of each row filled, then its
// end of line.
void FillToRow(std::vector<std::uint8_t>& out, int width, int& x, int& row, int toRow) {
    for (; row < toRow; ++row) {
        PutFill(out, width - x);
        out.push_back(kRleEscape);
        out.push_back(kRleEndOfLine);
        x = 0;
    }
}

// Copies the stream command by command: runs and literals as they stand, the
// pixels that an end of line, a delta or an early end of bitmap skips given
// runs of their own, so that the stream reaches every pixel, row by row.
std::string FillSkippedPixels(std::vector<std::uint8_t>& file, const Shape& shape) {
    if (shape.topDown) {
        return "run lengths in a top-down picture";
    }
    const bool fourBit = shape.compression == kRle4;
    std::vector<std::uint8_t> out(file.begin(), file.begin() + shape.offBits);
    std::size_t at = shape.offBits;
    int x = 0;
    int row = 0; // counted from the bottom, as the stream goes
    for (;;) {
        if (file.size() - at < kRlePairBytes) {
            return "no end of bitmap";
        }
        const unsigned count = file[at];
        const unsigned code = file[at + 1];
        std::size_t length = kRlePairBytes;
        if (count != kRleEscape) {
            out.insert(out.end(), file.begin() + at, file.begin() + at + length);
            x += static_cast<int>(count);
        } else if (code == kRleEndOfLine) {
            FillToRow(out, shape.width, x, row, row + 1);
        } else if (code == kRleEndOfBitmap) {
            FillToRow(out, shape.width, x, row, shape.rows);
            out.insert(out.end(), file.begin() + at, file.begin() + at + length);
            at += length;
            break;
        } else if (code == kRleDelta) {
            length = kRleDeltaBytes;
            if (file.size() - at < length) {
                return "delta cut short";
            }
            const int toX = x + file[at + 2];
            FillToRow(out, shape.width, x, row, row + file[at + 3]);
            PutFill(out, toX - x);
            x = toX;
        } else {
            const std::size_t bytes = fourBit ? (code + 1) / 2 : code;
            length = kRlePairBytes + bytes + bytes % 2;
            if (file.size() - at < length) {
                return "literal cut short";
            }
            out.insert(out.end(), file.begin() + at, file.begin() + at + length);
            x += static_cast<int>(code);
        }
        at += length;
    }
    out.insert(out.end(), file.begin() + at, file.end());
    file.swap(out);
    return "";
}

} // namespace

DefinedCopy MakeDefinedCopy(const std::vector<std::uint8_t>& file) {
    DefinedCopy copy{file, ""};
    Shape shape{};
    copy.failure = ReadShape(file, shape);
    if (!copy.failure.empty()) {
        return copy;
    }
    const bool palette =
        shape.bitCount == 1 || shape.bitCount == 2 || shape.bitCount == 4 || shape.bitCount == 8;
    if (shape.compression == kRgb && palette) {
        copy.failure = ReplaceIndicesPastPalette(copy.file, shape);
    } else if ((shape.compression == kRle8 && shape.bitCount == 8) ||
               (shape.compression == kRle4 && shape.bitCount == 4)) {
        copy.failure = FillSkippedPixels(copy.file, shape);
        Write(copy.file, kFileSize, static_cast<std::uint32_t>(copy.file.size()), 4);
        Write(copy.file, kFileInfoHeader + kInfoImageBytes,
              static_cast<std::uint32_t>(copy.file.size() - shape.offBits), 4);
    }
    return copy;
}
