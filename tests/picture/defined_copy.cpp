// The fully defined copy of a BMP file handed to a reference decoder.
#include "defined_copy.h"

#include "bmp_format.h"

#include <cstddef>
#include <cstdlib>

namespace {

constexpr std::size_t kFileSize = 2;        // 32 bits: the length of the whole file
constexpr std::size_t kInfoImageBytes = 20; // 32 bits: the length of the pixel data
constexpr std::size_t kRlePairBytes = 2;
constexpr std::size_t kRleDeltaBytes = 4;

std::uint32_t Read(const std::vector<std::uint8_t>& file, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | file[at + i];
    }
    return value;
}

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
    shape.headerSize = Read(file, kFileInfoHeader, 4);
    shape.offBits = Read(file, kFileOffBits, 4);
    const bool core = shape.headerSize == kCoreHeaderBytes;
    const bool counted = shape.headerSize >= kInfoHeaderBytes;
    if (file.size() < kFileInfoHeader + shape.headerSize || shape.headerSize < kCoreHeaderBytes ||
        shape.offBits > file.size() || shape.offBits < kFileInfoHeader + shape.headerSize) {
        return "shorter than its headers";
    }
    const std::size_t at = kFileInfoHeader;
    if (core) {
        shape.width = static_cast<std::int16_t>(Read(file, at + kCoreWidth, 2));
        const int height = static_cast<std::int16_t>(Read(file, at + kCoreHeight, 2));
        shape.rows = std::abs(height);
        shape.topDown = height < 0;
        shape.bitCount = static_cast<int>(Read(file, at + kCoreBitCount, 2));
    } else {
        shape.width = static_cast<std::int32_t>(Read(file, at + kInfoWidth, 4));
        const std::int32_t height = static_cast<std::int32_t>(Read(file, at + kInfoHeight, 4));
        shape.rows = height < 0 ? -height : height;
        shape.topDown = height < 0;
        shape.bitCount = static_cast<int>(Read(file, at + kInfoBitCount, 2));
    }
    shape.compression = counted ? Read(file, at + kInfoCompression, 4) : kRgb;
    shape.colorsUsed = counted ? Read(file, at + kInfoColorsUsed, 4) : 0;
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

// Walks the stream to its end of bitmap and, when that comes before the stream
// has passed the last row, puts end of line codes in front of it.
std::string CloseRunLengths(std::vector<std::uint8_t>& file, const Shape& shape) {
    if (shape.topDown) {
        return "run lengths in a top-down picture";
    }
    const bool fourBit = shape.compression == kRle4;
    std::size_t at = shape.offBits;
    int rowsPassed = 0;
    for (;;) {
        if (file.size() - at < kRlePairBytes) {
            return "no end of bitmap";
        }
        const unsigned count = file[at];
        const unsigned code = file[at + 1];
        if (count != kRleEscape) {
            at += kRlePairBytes;
        } else if (code == kRleEndOfLine) {
            ++rowsPassed;
            at += kRlePairBytes;
        } else if (code == kRleEndOfBitmap) {
            break;
        } else if (code == kRleDelta) {
            if (file.size() - at < kRleDeltaBytes) {
                return "delta cut short";
            }
            rowsPassed += file[at + 3];
            at += kRleDeltaBytes;
        } else {
            const std::size_t bytes = fourBit ? (code + 1) / 2 : code;
            at += kRlePairBytes + bytes + bytes % 2;
        }
    }
    if (rowsPassed < shape.rows) {
        std::vector<std::uint8_t> endsOfLine;
        for (int row = rowsPassed; row < shape.rows; ++row) {
            endsOfLine.push_back(kRleEscape);
            endsOfLine.push_back(kRleEndOfLine);
        }
        file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), endsOfLine.begin(),
                    endsOfLine.end());
    }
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
        copy.failure = CloseRunLengths(copy.file, shape);
        Write(copy.file, kFileSize, static_cast<std::uint32_t>(copy.file.size()), 4);
        Write(copy.file, kFileInfoHeader + kInfoImageBytes,
              static_cast<std::uint32_t>(copy.file.size() - shape.offBits), 4);
    }
    return copy;
}
