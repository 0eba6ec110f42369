// The BMP decoder: reads the headers, checks every size against the bytes the
// file has, picks one row decoder for the picture and runs it over the pixel
// data as the stream hands it over. Every refusal names its reason.
#include "bmp_decoder.h"

#include "bmp_format.h"
#include "bmp_kernel_choice.h"
#include "bmp_rle.h"
#include "bmp_rows.h"
#include "picture_memory.h"

#include <cstring>

namespace {

// Bytes per read of rows straight into the picture: enough to make the reads
// cheap (each read has a cost of its own that smaller ones pay more often),
// few enough to keep them in the second-level cache for the pass that follows.
constexpr std::size_t kDirectReadBytes = std::size_t{512} << 10;

// Where huge pages are off, the picture's pages are handed out this far ahead
// of the rows being written: each is cleared by the system just before the
// decoder writes it, while it is still in the cache, instead of all of them
// long before.
constexpr std::size_t kHandOutBytes = std::size_t{256} << 10;

std::uint32_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t Read32(const std::uint8_t* p) {
    return Read16(p) | Read16(p + 2) << 16;
}

bool Fail(PictureFailure& failure, PictureError error, const char* what, std::int64_t value = 0) {
    failure.error = error;
    failure.what = what;
    failure.value = value;
    return false;
}

// A stream that stopped early: the system's error if reading failed, else the
// file ended (it may have shrunk since it was opened).
bool FailStream(const PictureStream& stream, PictureFailure& failure, const char* part) {
    if (stream.systemError != 0) {
        return Fail(failure, PictureError::Unreadable, nullptr, stream.systemError);
    }
    return Fail(failure, PictureError::Truncated, part);
}

bool KnownHeaderSize(std::uint32_t size) {
    switch (size) {
    case kCoreHeaderBytes:
    case kOs2ShortHeaderBytes:
    case kInfoHeaderBytes:
    case kRgbMasksHeaderBytes:
    case kRgbaMasksHeaderBytes:
    case kOs2HeaderBytes:
    case kV4HeaderBytes:
    case kV5HeaderBytes:
        return true;
    default:
        return false;
    }
}

bool Os2Header(std::uint32_t size) {
    return size == kCoreHeaderBytes || size == kOs2ShortHeaderBytes || size == kOs2HeaderBytes;
}

// The start of the file: both headers, the masks and the palette, all within
// the first kLargestHeadBytes.
struct Head {
    const std::uint8_t* bytes;
    std::size_t size; // bytes at `bytes`: the whole head, or the whole file if shorter
    std::uint64_t fileSize;
    std::uint32_t headerSize;
    std::uint32_t offBits;
};

// What the headers say, after checking.
struct Layout {
    std::int32_t width;
    std::int32_t height; // rows, positive
    bool topDown;
    int bitCount;
    std::uint32_t compression;
    std::uint32_t colorsUsed; // 0 when the header has no such field
};

// How much of the picture's pixels has pages, from the front.
struct PicturePages {
    std::uint8_t* pixels;
    std::size_t total;
    std::size_t ready; // total where the pages came with the memory
};

// Makes sure the first `upTo` bytes of the pixels have pages.
void HandOutUpTo(PicturePages& pages, std::size_t upTo) {
    if (upTo <= pages.ready) {
        return;
    }
    std::size_t to = pages.ready + kHandOutBytes;
    to = to < upTo ? upTo : to;
    to = to < pages.total ? to : pages.total;
    HandOutPictureBytes(pages.pixels + pages.ready, to - pages.ready);
    pages.ready = to;
}

// Takes the head into the window and checks the signature and the header size.
bool ReadHead(PictureStream& stream, Head& head, PictureFailure& failure) {
    const std::size_t wanted =
        stream.size < kLargestHeadBytes ? static_cast<std::size_t>(stream.size) : kLargestHeadBytes;
    if (!WantBytes(stream, wanted)) {
        return FailStream(stream, failure, "header");
    }
    head.bytes = stream.next;
    head.size = wanted;
    head.fileSize = stream.size;
    if (head.size < 2 || head.bytes[kFileMagic] != 'B' || head.bytes[kFileMagic + 1] != 'M') {
        return Fail(failure, PictureError::NotBmp, nullptr);
    }
    if (head.size < kFileInfoHeader + kInfoSizeBytes) {
        return Fail(failure, PictureError::Truncated, "header");
    }
    head.offBits = Read32(head.bytes + kFileOffBits);
    head.headerSize = Read32(head.bytes + kFileInfoHeader);
    if (!KnownHeaderSize(head.headerSize)) {
        return Fail(failure, PictureError::Unsupported, "header size", head.headerSize);
    }
    if (head.size < kFileInfoHeader + head.headerSize) {
        return Fail(failure, PictureError::Truncated, "header");
    }
    return true;
}

// The picture's size, its rows' order and the planes.
bool ReadSize(const Head& head, Layout& layout, PictureFailure& failure) {
    const std::uint8_t* info = head.bytes + kFileInfoHeader;
    std::int64_t width;
    std::int64_t height;
    std::uint32_t planes;
    if (head.headerSize == kCoreHeaderBytes) {
        width = Read16(info + kCoreWidth);
        height = Read16(info + kCoreHeight);
        planes = Read16(info + kCorePlanes);
        layout.bitCount = static_cast<int>(Read16(info + kCoreBitCount));
    } else {
        width = static_cast<std::int32_t>(Read32(info + kInfoWidth));
        height = static_cast<std::int32_t>(Read32(info + kInfoHeight));
        planes = Read16(info + kInfoPlanes);
        layout.bitCount = static_cast<int>(Read16(info + kInfoBitCount));
    }
    if (planes != 1) {
        return Fail(failure, PictureError::BadHeader, "planes", planes);
    }
    if (width <= 0) {
        return Fail(failure, PictureError::BadHeader, "width", width);
    }
    if (height == 0 || height == INT32_MIN) {
        return Fail(failure, PictureError::BadHeader, "height", height);
    }
    layout.topDown = height < 0;
    if (layout.topDown) {
        height = -height;
    }
    if (width * height > kMaxPicturePixels) {
        return Fail(failure, PictureError::TooLarge, "pixels", width * height);
    }
    layout.width = static_cast<std::int32_t>(width);
    layout.height = static_cast<std::int32_t>(height);
    return true;
}

// The depth and the compression, and whether they fit together.
bool ReadFormat(const Head& head, Layout& layout, PictureFailure& failure) {
    switch (layout.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return Fail(failure, PictureError::Unsupported, "bit count", layout.bitCount);
    }
    const std::uint8_t* info = head.bytes + kFileInfoHeader;
    const bool counted = head.headerSize >= kInfoHeaderBytes;
    layout.compression = counted ? Read32(info + kInfoCompression) : kRgb;
    layout.colorsUsed = counted ? Read32(info + kInfoColorsUsed) : 0;
    switch (layout.compression) {
    case kRgb:
        return true;
    case kRle8:
    case kRle4:
        if (layout.bitCount != (layout.compression == kRle8 ? 8 : 4)) {
            return Fail(failure, PictureError::BadHeader, "bit count for its run lengths",
                        layout.bitCount);
        }
        if (layout.topDown) {
            return Fail(failure, PictureError::BadHeader, "height for run lengths",
                        -std::int64_t{layout.height});
        }
        return true;
    case kBitFields:
        if (Os2Header(head.headerSize)) { // Huffman 1D
            return Fail(failure, PictureError::Unsupported, "compression", layout.compression);
        }
        if (layout.bitCount != 16 && layout.bitCount != 32) {
            return Fail(failure, PictureError::BadHeader, "bit count for colour masks",
                        layout.bitCount);
        }
        return true;
    default: // JPEG, PNG, RLE24, alpha masks and whatever else
        return Fail(failure, PictureError::Unsupported, "compression", layout.compression);
    }
}

// Reads and checks the headers.
bool ReadLayout(const Head& head, Layout& layout, PictureFailure& failure) {
    if (!ReadSize(head, layout, failure) || !ReadFormat(head, layout, failure)) {
        return false;
    }
    if (head.offBits < kFileInfoHeader + head.headerSize) {
        return Fail(failure, PictureError::BadHeader, "pixel data offset", head.offBits);
    }
    if (head.offBits >= head.fileSize) {
        return Fail(failure, PictureError::Truncated, "pixels");
    }
    return true;
}

// Fills the channel masks: those of the file for BITFIELDS, else the defaults
// (5-5-5 for 16 bits). Chooses the decoder.
bool SetUpMasks(const Head& head, const Layout& layout, PixelTables& tables, RowDecoder& decoder,
                PictureFailure& failure) {
    std::uint32_t masks[3];
    if (layout.compression == kBitFields) {
        const std::size_t at = kFileInfoHeader + kInfoMasks;
        if (head.size < at + kMaskBytes) {
            return Fail(failure, PictureError::Truncated, "colour masks");
        }
        for (int i = 0; i < 3; ++i) {
            masks[i] = Read32(head.bytes + at + 4 * i);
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
    for (int i = 0; i < 3; ++i) {
        if ((masks[i] & masks[(i + 1) % 3]) != 0) {
            return Fail(failure, PictureError::BadHeader, "overlapping colour mask", masks[i]);
        }
    }
    bool wide = false;
    for (int i = 0; i < 3; ++i) {
        if (!SetUpChannel(masks[i], layout.bitCount, tables.channels[i])) {
            return Fail(failure, PictureError::BadHeader, "colour mask", masks[i]);
        }
        wide = wide || tables.channels[i].max > 255;
    }
    if (layout.bitCount == 16) {
        decoder = wide ? DecodeRow16Wide : DecodeRow16Narrow;
    } else if (masks[0] == 0x00FF0000u && masks[1] == 0x0000FF00u && masks[2] == 0x000000FFu) {
        decoder = ActiveRowKernels().bgrx32;
    } else {
        decoder = wide ? DecodeRow32Wide : DecodeRow32Narrow;
    }
    return true;
}

// Reads the palette into the tables. Requires offBits >= the end of the info header.
bool SetUpPalette(const Head& head, const Layout& layout, PixelTables& tables,
                  PictureFailure& failure) {
    const std::size_t start = kFileInfoHeader + head.headerSize;
    const std::size_t entryBytes =
        head.headerSize == kCoreHeaderBytes ? kCorePaletteEntryBytes : kPaletteEntryBytes;
    std::size_t entries = std::size_t{1} << layout.bitCount;
    if (head.headerSize < kInfoHeaderBytes) {
        // No colour count in these headers: the palette runs up to the pixels.
        if ((head.offBits - start) / entryBytes < entries) {
            entries = (head.offBits - start) / entryBytes;
        }
    } else if (layout.colorsUsed != 0 && layout.colorsUsed < entries) {
        entries = layout.colorsUsed;
    }
    if (head.size < start || (head.size - start) / entryBytes < entries) {
        return Fail(failure, PictureError::Truncated, "palette");
    }
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint8_t* entry = head.bytes + start + i * entryBytes;
        tables.palette[i][0] = entry[2];
        tables.palette[i][1] = entry[1];
        tables.palette[i][2] = entry[0];
    }
    FillPalettePlanes(tables);
    return true;
}

// The palette or the masks, and the row decoder that goes with them.
bool SetUpTables(const Head& head, const Layout& layout, PixelTables& tables, RowDecoder& decoder,
                 PictureFailure& failure) {
    std::memset(tables.palette, 0, sizeof tables.palette);
    switch (layout.bitCount) {
    case 1:
        decoder = DecodeRow1;
        return SetUpPalette(head, layout, tables, failure);
    case 4:
        decoder = DecodeRow4;
        return SetUpPalette(head, layout, tables, failure);
    case 8:
        decoder = ActiveRowKernels().palette8;
        return SetUpPalette(head, layout, tables, failure);
    case 24:
        decoder = ActiveRowKernels().bgr24;
        return true;
    default:
        return SetUpMasks(head, layout, tables, decoder, failure);
    }
}

std::int64_t FileRowBytes(const Layout& layout) {
    return (std::int64_t{layout.width} * layout.bitCount + 7) / 8;
}

std::int64_t FileStride(const Layout& layout) {
    return (std::int64_t{layout.width} * layout.bitCount + 31) / 32 * 4;
}

// Uncompressed rows need all their bytes; the last row may lack its padding.
bool CheckPixelBytes(const Head& head, const Layout& layout, PictureFailure& failure) {
    const std::uint64_t needed =
        static_cast<std::uint64_t>((layout.height - 1) * FileStride(layout) + FileRowBytes(layout));
    if (needed > head.fileSize - head.offBits) {
        return Fail(failure, PictureError::Truncated, "pixels");
    }
    return true;
}

// Bottom-up 24-bit rows are laid out in the file as in the picture, with blue
// and red swapped; bottom-up 32-bit rows in the plain blue-green-red-unused
// layout are the picture's pixels with a fourth byte each. Either are read
// straight into the picture, a few rows at a time, starting where their first
// row belongs (32-bit rows reach into the rows after it, which are not written
// yet), and turned into the picture's pixels there while they are still in the
// cache: swapped in place, or packed towards the front of the picture. So the
// pixels are written once by the read and once more in the cache, and never
// copied through the stream's window. Stops before the rows that do not fit in
// what is left of the picture (the last 32-bit row never does); `rowsDone`
// says how many were read.
bool ReadRowsInPlace(PictureStream& stream, const Layout& layout, const PixelTables& tables,
                     PicturePages& pages, std::size_t rowBytes, std::size_t& rowsDone,
                     PictureFailure& failure) {
    std::uint8_t* pixels = pages.pixels;
    const bool packed = layout.bitCount == 32;
    const std::size_t pixelBytes = static_cast<std::size_t>(layout.width) * kRgbBytes;
    const std::size_t fileStride = static_cast<std::size_t>(FileStride(layout));
    const std::size_t fileRowBytes = static_cast<std::size_t>(FileRowBytes(layout));
    const std::size_t rowsPerRead =
        fileStride < kDirectReadBytes ? kDirectReadBytes / fileStride : 1;
    const RowKernels& kernels = ActiveRowKernels();
    const std::size_t rows = static_cast<std::size_t>(layout.height);
    std::size_t row = 0;
    while (row < rows) {
        std::size_t count = rows - row < rowsPerRead ? rows - row : rowsPerRead;
        // The file's last row may end without its padding.
        const auto bytesOf = [&](std::size_t n) {
            return n * fileStride - (row + n == rows ? fileStride - fileRowBytes : 0);
        };
        const std::size_t room = (rows - row) * rowBytes;
        if (bytesOf(count) > room) {
            count = room / fileStride; // fewer, and so not the last: whole rows
        }
        if (count == 0) {
            break;
        }
        std::uint8_t* first = pixels + row * rowBytes;
        HandOutUpTo(pages, row * rowBytes + bytesOf(count));
        if (!ReadBytes(stream, first, bytesOf(count))) {
            return FailStream(stream, failure, "pixels");
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* target = first + i * rowBytes;
            if (packed) {
                kernels.bgrx32(first + i * fileStride, target, layout.width, tables);
            } else {
                kernels.swapRedBlue(target, layout.width);
            }
            // Behind the next row's first byte in the file, so it clears nothing unread.
            std::memset(target + pixelBytes, 0, rowBytes - pixelBytes);
        }
        row += count;
    }
    rowsDone = row;
    return true;
}

// Any uncompressed rows from `firstRow` on (the stream at its first byte): each
// row in spans through the stream's window, then its padding cleared, then the
// file's padding passed over.
bool DecodeRows(PictureStream& stream, const Layout& layout, RowDecoder decoder,
                const PixelTables& tables, PicturePages& pages, std::size_t rowBytes,
                std::int64_t firstRow, PictureFailure& failure) {
    std::uint8_t* pixels = pages.pixels;
    const std::int64_t spanPixels = kSpanBits / layout.bitCount;
    const std::int64_t filePadding = FileStride(layout) - FileRowBytes(layout);
    const std::size_t pixelBytes = static_cast<std::size_t>(layout.width) * kRgbBytes;
    for (std::int64_t row = firstRow; row < layout.height; ++row) {
        const std::int64_t targetRow = layout.topDown ? layout.height - 1 - row : row;
        std::uint8_t* target = pixels + static_cast<std::size_t>(targetRow) * rowBytes;
        HandOutUpTo(pages, static_cast<std::size_t>(targetRow + 1) * rowBytes);
        for (std::int64_t x = 0; x < layout.width; x += spanPixels) {
            const std::int64_t span = layout.width - x < spanPixels ? layout.width - x : spanPixels;
            const std::size_t spanBytes =
                static_cast<std::size_t>((span * layout.bitCount + 7) / 8);
            if (!WantBytes(stream, spanBytes)) {
                return FailStream(stream, failure, "pixels");
            }
            decoder(stream.next, target + x * static_cast<std::int64_t>(kRgbBytes),
                    static_cast<std::int32_t>(span), tables);
            stream.next += spanBytes;
        }
        std::memset(target + pixelBytes, 0, rowBytes - pixelBytes);
        if (row + 1 < layout.height &&
            !SkipBytes(stream, static_cast<std::uint64_t>(filePadding))) {
            return FailStream(stream, failure, "pixels");
        }
    }
    return true;
}

} // namespace

Picture* DecodePictureStream(PictureStream& stream, PictureFailure& failure) {
    Head head;
    Layout layout;
    PixelTables tables;
    RowDecoder decoder = nullptr;
    if (!ReadHead(stream, head, failure) || !ReadLayout(head, layout, failure) ||
        !SetUpTables(head, layout, tables, decoder, failure)) {
        return nullptr;
    }
    const bool runLengths = layout.compression == kRle8 || layout.compression == kRle4;
    if (!runLengths && !CheckPixelBytes(head, layout, failure)) {
        return nullptr;
    }

    const std::size_t rowBytes =
        (static_cast<std::size_t>(layout.width) * kRgbBytes + kRowAlignment - 1) &
        ~(kRowAlignment - 1);
    const std::size_t totalBytes = rowBytes * static_cast<std::size_t>(layout.height);
    // Rows written front to back get their pages as they go; the others all at once.
    const bool handOutLater = !runLengths && !layout.topDown;
    Picture* picture = AllocatePicture(layout.width, layout.height, totalBytes,
                                       runLengths ? kRunLengthSlack : 0, handOutLater);
    if (picture == nullptr) {
        Fail(failure, PictureError::NoMemory, "bytes", static_cast<std::int64_t>(totalBytes));
        return nullptr;
    }
    PicturePages pages{picture->pixels, totalBytes, totalBytes};
    if (handOutLater && PictureBytesHandedOutLater(totalBytes)) {
        pages.ready = 0;
    }
    bool decoded = SkipBytes(stream, head.offBits - StreamOffset(stream));
    if (!decoded) {
        FailStream(stream, failure, "pixels");
    } else if (runLengths) {
        decoded = DecodeRunLengths(stream, layout.compression == kRle4, tables, picture->pixels,
                                   layout.width, layout.height, rowBytes);
        if (!decoded) {
            if (stream.systemError != 0) {
                FailStream(stream, failure, "pixels");
            } else {
                Fail(failure, PictureError::BadRle, "run-length data");
            }
        }
    } else {
        std::size_t rowsDone = 0;
        // Over memory the rows are converted where they are, with no copy at all.
        const bool inPlace = stream.source != nullptr && !layout.topDown &&
                             (layout.bitCount == 24 ||
                              (layout.bitCount == 32 && decoder == ActiveRowKernels().bgrx32));
        decoded = (!inPlace ||
                   ReadRowsInPlace(stream, layout, tables, pages, rowBytes, rowsDone, failure)) &&
                  DecodeRows(stream, layout, decoder, tables, pages, rowBytes,
                             static_cast<std::int64_t>(rowsDone), failure);
    }
    if (!decoded) {
        FreePicture(picture);
        return nullptr;
    }
    return picture;
}
