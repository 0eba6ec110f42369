// DecodePicture: reads the BMP headers, checks every size against the bytes
// actually there, picks one row decoder for the picture and runs it per row.
#include "bmp_rows.h"
#include "picture_loader.h"
#include "picture_memory.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3; // Huffman 1D in OS/2 2.x headers: refused

constexpr std::size_t kFileHeaderBytes = 14;

std::uint32_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t Read32(const std::uint8_t* p) {
    return Read16(p) | Read16(p + 2) << 16;
}

bool KnownHeaderSize(std::uint32_t size) {
    switch (size) {
    case 12:  // OS/2 1.x
    case 16:  // OS/2 2.x, shortened
    case 40:  // Windows 3.x
    case 52:  // with colour masks
    case 56:  // with colour and alpha masks
    case 64:  // OS/2 2.x
    case 108: // version 4
    case 124: // version 5
        return true;
    default:
        return false;
    }
}

// What the headers say, after checking.
struct Layout {
    std::int32_t width;
    std::int32_t height; // rows, positive
    bool topDown;
    int bitCount;
    std::uint32_t compression;
};

// Fills the channel masks: those of the file for BITFIELDS, else the defaults
// (5-5-5 for 16 bits). Chooses the decoder; false for bad masks.
bool SetUpMasks(const std::uint8_t* data, std::size_t size, const Layout& layout,
                PixelTables& tables, RowDecoder& decoder) {
    std::uint32_t masks[3];
    if (layout.compression == kBitFields) {
        // Inside the longer headers; right after a 40-byte one. The same place.
        const std::size_t at = kFileHeaderBytes + 40;
        if (size < at + 12) {
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            masks[i] = Read32(data + at + 4 * i);
        }
    } else if (layout.bitCount == 16) {
        masks[0] = 0x7C00u;
        masks[1] = 0x03E0u;
        masks[2] = 0x001Fu;
    } else {
        masks[0] = 0x00FF0000u;
        masks[1] = 0x0000FF00u;
        masks[2] = 0x000000FFu;
    }
    if ((masks[0] & masks[1]) != 0 || (masks[0] & masks[2]) != 0 || (masks[1] & masks[2]) != 0) {
        return false;
    }
    bool wide = false;
    for (int i = 0; i < 3; ++i) {
        if (!SetUpChannel(masks[i], layout.bitCount, tables.channels[i])) {
            return false;
        }
        wide = wide || tables.channels[i].max > 255;
    }
    if (layout.bitCount == 16) {
        decoder = wide ? DecodeRow16Wide : DecodeRow16Narrow;
    } else if (masks[0] == 0x00FF0000u && masks[1] == 0x0000FF00u && masks[2] == 0x000000FFu) {
        decoder = DecodeRow32;
    } else {
        decoder = wide ? DecodeRow32Wide : DecodeRow32Narrow;
    }
    return true;
}

// Reads the palette into the tables; false when it reaches past the file.
// Requires offBits >= the end of the info header.
bool SetUpPalette(const std::uint8_t* data, std::size_t size, std::uint32_t headerSize,
                  std::uint32_t colorsUsed, std::uint32_t offBits, int bitCount,
                  PixelTables& tables) {
    const std::size_t start = kFileHeaderBytes + headerSize;
    const std::size_t entryBytes = headerSize == 12 ? 3 : 4;
    std::size_t entries = std::size_t{1} << bitCount;
    if (headerSize < 40) {
        // No colour count in these headers: the palette runs up to the pixels.
        if ((offBits - start) / entryBytes < entries) {
            entries = (offBits - start) / entryBytes;
        }
    } else if (colorsUsed != 0 && colorsUsed < entries) {
        entries = colorsUsed;
    }
    if (size < start || (size - start) / entryBytes < entries) {
        return false;
    }
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint8_t* entry = data + start + i * entryBytes;
        tables.palette[i][0] = entry[2];
        tables.palette[i][1] = entry[1];
        tables.palette[i][2] = entry[0];
    }
    return true;
}

// Reads and checks the headers; false for anything we do not decode.
bool ReadLayout(const std::uint8_t* data, std::uint32_t headerSize, Layout& layout) {
    const std::uint8_t* info = data + kFileHeaderBytes;
    std::int64_t width;
    std::int64_t height;
    std::uint32_t planes;
    std::uint32_t compression = kRgb;
    if (headerSize == 12) {
        width = Read16(info + 4);
        height = Read16(info + 6);
        planes = Read16(info + 8);
        layout.bitCount = static_cast<int>(Read16(info + 10));
    } else {
        width = static_cast<std::int32_t>(Read32(info + 4));
        height = static_cast<std::int32_t>(Read32(info + 8));
        planes = Read16(info + 12);
        layout.bitCount = static_cast<int>(Read16(info + 14));
        if (headerSize >= 40) {
            compression = Read32(info + 16);
        }
    }
    if (planes != 1 || width <= 0 || height == 0 || height == INT32_MIN) {
        return false;
    }
    layout.topDown = height < 0;
    if (layout.topDown) {
        height = -height;
    }
    if (width * height > kMaxPicturePixels) {
        return false;
    }
    switch (layout.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    const bool os2 = headerSize == 12 || headerSize == 16 || headerSize == 64;
    switch (compression) {
    case kRgb:
        break;
    case kRle8:
    case kRle4:
        if (layout.bitCount != (compression == kRle8 ? 8 : 4) || layout.topDown) {
            return false;
        }
        break;
    case kBitFields:
        if (os2 || (layout.bitCount != 16 && layout.bitCount != 32)) {
            return false;
        }
        break;
    default: // JPEG, PNG, RLE24 and whatever else
        return false;
    }
    layout.width = static_cast<std::int32_t>(width);
    layout.height = static_cast<std::int32_t>(height);
    layout.compression = compression;
    return true;
}

} // namespace

Picture* DecodePicture(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size < kFileHeaderBytes + 4 || data[0] != 'B' || data[1] != 'M') {
        return nullptr;
    }
    const std::uint32_t offBits = Read32(data + 10);
    const std::uint32_t headerSize = Read32(data + kFileHeaderBytes);
    if (!KnownHeaderSize(headerSize) || size < kFileHeaderBytes + headerSize) {
        return nullptr;
    }
    Layout layout;
    if (!ReadLayout(data, headerSize, layout)) {
        return nullptr;
    }
    if (offBits < kFileHeaderBytes + headerSize || offBits >= size) {
        return nullptr;
    }

    PixelTables tables;
    std::memset(tables.palette, 0, sizeof tables.palette);
    RowDecoder decoder = nullptr;
    if (layout.bitCount <= 8) {
        const std::uint32_t colorsUsed =
            headerSize >= 40 ? Read32(data + kFileHeaderBytes + 32) : 0;
        if (!SetUpPalette(data, size, headerSize, colorsUsed, offBits, layout.bitCount, tables)) {
            return nullptr;
        }
        decoder = layout.bitCount == 1   ? DecodeRow1
                  : layout.bitCount == 4 ? DecodeRow4
                                         : DecodeRow8;
    } else if (layout.bitCount == 24) {
        decoder = DecodeRow24;
    } else if (!SetUpMasks(data, size, layout, tables, decoder)) {
        return nullptr;
    }

    const std::int64_t width = layout.width;
    const std::int64_t rows = layout.height;
    const std::uint8_t* pixelData = data + offBits;
    const std::size_t pixelBytes = size - offBits;
    const bool runLengths = layout.compression == kRle8 || layout.compression == kRle4;
    const std::int64_t sourceStride = (width * layout.bitCount + 31) / 32 * 4;
    if (!runLengths) {
        const std::int64_t lastRow = (width * layout.bitCount + 7) / 8;
        if ((rows - 1) * sourceStride + lastRow > static_cast<std::int64_t>(pixelBytes)) {
            return nullptr; // truncated pixels
        }
    }

    const std::size_t rowBytes = static_cast<std::size_t>((width * 3 + 3) & ~std::int64_t{3});
    const std::size_t totalBytes = rowBytes * static_cast<std::size_t>(rows);
    Picture* picture = static_cast<Picture*>(std::malloc(sizeof(Picture)));
    std::uint8_t* pixels = AllocatePictureBytes(totalBytes, runLengths);
    if (picture == nullptr || pixels == nullptr) {
        std::free(picture);
        std::free(pixels);
        return nullptr;
    }
    picture->width = layout.width;
    picture->height = layout.height;
    picture->pixels = pixels;

    if (runLengths) {
        if (!DecodeRunLengths(pixelData, pixelBytes, layout.compression == kRle4, tables, pixels,
                              layout.width, layout.height, rowBytes)) {
            FreePicture(picture);
            return nullptr;
        }
        return picture;
    }
    const std::size_t padding = rowBytes - static_cast<std::size_t>(width) * 3;
    for (std::int64_t row = 0; row < rows; ++row) {
        const std::int64_t targetRow = layout.topDown ? rows - 1 - row : row;
        std::uint8_t* target = pixels + static_cast<std::size_t>(targetRow) * rowBytes;
        decoder(pixelData + row * sourceStride, target, layout.width, tables);
        std::memset(target + rowBytes - padding, 0, padding);
    }
    return picture;
}
