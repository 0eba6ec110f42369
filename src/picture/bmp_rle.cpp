// Run-length decoding of RLE8 and RLE4 pixel data, straight into RGB rows. The
// write position only ever moves forward through the rows, so every byte is
// written once: what the runs skip (the rest of a line, the gap of a delta,
// everything after the end of the bitmap, the row padding) is cleared when the
// position moves past it, and the picture needs no clearing beforehand.
//
// Everything past the write position is written again later, so runs and
// literals are stored in whole blocks that may reach past their last pixel (up
// to kRunLengthSlack bytes past the rows): a run of up to eight pixels is one
// 24-byte copy of a ready pattern, with no loop that depends on its length.
#include "bmp_format.h"
#include "bmp_decoder_private.h"

#include <cstring>

namespace {

// The write position of the decoder. Columns past the row's end are dropped.
struct RunCursor {
    std::uint8_t* pixels;
    std::size_t rowBytes;
    std::int32_t width;
    std::int64_t x;
    std::int64_t y;
    std::int32_t height;
    std::uint8_t* row;     // start of row y, while y < height
    std::uint8_t* cleared; // everything before this is written
};

// Where pixel `x` of the current row goes, with everything before it written;
// the number of the `count` pixels from there that fit in the row comes back in
// `fits`.
std::uint8_t* Reach(RunCursor& cursor, std::size_t count, std::size_t& fits) {
    const std::int64_t room = cursor.width - cursor.x;
    fits = static_cast<std::int64_t>(count) < room ? count : static_cast<std::size_t>(room);
    std::uint8_t* target = cursor.row + cursor.x * static_cast<std::int64_t>(kRgbBytes);
    if (target != cursor.cleared) {
        std::memset(cursor.cleared, 0, static_cast<std::size_t>(target - cursor.cleared));
    }
    cursor.cleared = target + fits * kRgbBytes;
    cursor.x += static_cast<std::int64_t>(count);
    return target;
}

void MoveTo(RunCursor& cursor, std::int64_t y, std::int64_t x) {
    cursor.y = y;
    cursor.x = x;
    if (y < cursor.height) {
        cursor.row = cursor.pixels + static_cast<std::size_t>(y) * cursor.rowBytes;
    }
}

constexpr std::size_t kPatternPixels = 8;
constexpr std::size_t kPatternBytes = kPatternPixels * kRgbBytes;
static_assert(kPatternBytes <= kRunLengthSlack, "a pattern may reach past the rows");

// For each value of a run's byte, eight pixels of that run: one colour (RLE8),
// or the colours of its two nibbles in turn (RLE4).
struct RunPatterns {
    std::uint8_t bytes[256][kPatternBytes];
};

void SetUpPatterns(bool fourBit, const PixelTables& tables, RunPatterns& patterns) {
    for (unsigned value = 0; value < 256; ++value) {
        const std::uint8_t pair[1] = {static_cast<std::uint8_t>(value)};
        for (std::size_t i = 0; i < kPatternPixels; ++i) {
            PutPaletteEntry(patterns.bytes[value] + i * kRgbBytes, tables,
                            fourBit ? Nibble(pair, i & 1u) : value);
        }
    }
}

// A run of `count` pixels of `value`.
void PutRun(RunCursor& cursor, const RunPatterns& patterns, unsigned count, unsigned value) {
    std::size_t fits;
    std::uint8_t* target = Reach(cursor, count, fits);
    const std::uint8_t* pattern = patterns.bytes[value];
    for (std::size_t done = 0; done < fits; done += kPatternPixels, target += kPatternBytes) {
        std::memcpy(target, pattern, kPatternBytes);
    }
}

// RLE8 literal stretches from this length on go through the 8-bit row kernel.
constexpr std::size_t kLongLiteralPixels = 32;

// A literal stretch of `count` pixels, one byte (RLE8) or nibble (RLE4) each,
// of which the window holds `held` bytes from `literal` on (the stretch and what
// follows it). Long RLE8 stretches are 8-bit rows to the row kernel; shorter
// ones go in blocks of eight pixels where the window holds whole blocks, each
// pixel stored four bytes wide.
void PutLiteral(RunCursor& cursor, bool fourBit, const PixelTables& tables,
                const std::uint8_t* literal, std::size_t held, unsigned count) {
    std::size_t fits;
    std::uint8_t* target = Reach(cursor, count, fits);
    if (fourBit) {
        for (std::size_t i = 0; i < fits; ++i, target += kRgbBytes) {
            std::memcpy(target, tables.palette[Nibble(literal, i)], 4);
        }
        return;
    }
    if (fits >= kLongLiteralPixels) {
        ActiveRowKernels().palette8(literal, target, static_cast<std::int32_t>(fits), tables);
        return;
    }
    if (held >= (fits + kPatternPixels - 1) / kPatternPixels * kPatternPixels) {
        for (std::size_t i = 0; i < fits; i += kPatternPixels, target += kPatternBytes) {
            for (std::size_t k = 0; k < kPatternPixels; ++k) {
                std::memcpy(target + k * kRgbBytes, tables.palette[literal[i + k]], 4);
            }
        }
        return;
    }
    for (std::size_t i = 0; i < fits; ++i, target += kRgbBytes) {
        std::memcpy(target, tables.palette[literal[i]], 4);
    }
}

} // namespace

bool DecodeRunLengths(PictureStream& stream, bool fourBit, const PixelTables& tables,
                      std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                      std::size_t rowBytes) {
    RunPatterns patterns;
    SetUpPatterns(fourBit, tables, patterns);
    RunCursor cursor{pixels, rowBytes, width, 0, 0, height, pixels, pixels};
    std::uint8_t* const end = pixels + rowBytes * static_cast<std::size_t>(height);
    bool complete = true;
    while (cursor.y < height) {
        if (!WantBytes(stream, 2)) {
            complete = false; // ended with rows still ahead and no end-of-bitmap
            break;
        }
        const unsigned count = stream.next[0];
        const unsigned value = stream.next[1];
        stream.next += 2;
        if (count > 0) {
            if (cursor.x < width) {
                PutRun(cursor, patterns, count, value);
            }
            continue;
        }
        if (value == kRleEndOfLine) {
            MoveTo(cursor, cursor.y + 1, 0);
        } else if (value == kRleEndOfBitmap) {
            break;
        } else if (value == kRleDelta) {
            if (!WantBytes(stream, 2)) {
                complete = false;
                break;
            }
            const std::int64_t right = stream.next[0];
            const std::int64_t up = stream.next[1];
            stream.next += 2;
            MoveTo(cursor, cursor.y + up, cursor.x + right);
        } else { // a literal stretch of `value` pixels, padded to a 16-bit boundary
            const std::size_t bytes = fourBit ? (value + 1) / 2 : value;
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            // The padding of the very last stretch may be missing from the file.
            if (!WantBytes(stream, padded) && !WantBytes(stream, bytes)) {
                complete = false;
                break;
            }
            const std::uint8_t* literal = stream.next;
            const std::size_t held = static_cast<std::size_t>(stream.end - literal);
            stream.next += held < padded ? bytes : padded;
            if (cursor.x < width) {
                PutLiteral(cursor, fourBit, tables, literal, held, value);
            }
        }
    }
    if (!complete) {
        return false;
    }
    std::memset(cursor.cleared, 0, static_cast<std::size_t>(end - cursor.cleared));
    return true;
}
