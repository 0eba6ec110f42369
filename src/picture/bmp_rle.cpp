// Run-length decoding of RLE8 and RLE4 pixel data, straight into RGB rows.
#include "bmp_rows.h"

#include <cstring>

namespace {

// The write position of the decoder. Columns past the row's end are dropped.
struct RunCursor {
    std::uint8_t* row; // start of the current output row; null once past the top
    std::int64_t x;
    std::int64_t y;
};

void Put(RunCursor& cursor, std::int32_t width, const PixelTables& tables, unsigned index) {
    if (cursor.x < width) {
        std::memcpy(cursor.row + cursor.x * 3, tables.palette[index], 3);
    }
    ++cursor.x;
}

} // namespace

bool DecodeRunLengths(const std::uint8_t* data, std::size_t size, bool fourBit,
                      const PixelTables& tables, std::uint8_t* pixels, std::int32_t width,
                      std::int32_t height, std::size_t rowBytes) {
    RunCursor cursor{pixels, 0, 0};
    std::size_t at = 0;
    while (cursor.y < height) {
        if (size - at < 2) {
            return false; // ended with rows still ahead and no end-of-bitmap
        }
        const unsigned count = data[at];
        const unsigned value = data[at + 1];
        at += 2;
        if (count > 0) { // a run of one value (RLE4: two alternating nibbles)
            if (cursor.x >= width) {
                continue;
            }
            if (fourBit) {
                const unsigned pair[2] = {value >> 4, value & 15u};
                for (unsigned i = 0; i < count; ++i) {
                    Put(cursor, width, tables, pair[i & 1u]);
                }
            } else {
                for (unsigned i = 0; i < count; ++i) {
                    Put(cursor, width, tables, value);
                }
            }
            continue;
        }
        switch (value) {
        case 0: // end of line
            cursor.x = 0;
            ++cursor.y;
            cursor.row += rowBytes;
            break;
        case 1: // end of bitmap
            return true;
        case 2: { // delta: move right and up
            if (size - at < 2) {
                return false;
            }
            cursor.x += data[at];
            cursor.y += data[at + 1];
            at += 2;
            if (cursor.y >= height) {
                return true;
            }
            cursor.row = pixels + static_cast<std::size_t>(cursor.y) * rowBytes;
            break;
        }
        default: { // a literal run of `value` pixels, padded to a 16-bit boundary
            const std::size_t bytes = fourBit ? (value + 1) / 2 : value;
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            if (size - at < bytes) {
                return false;
            }
            const std::uint8_t* literal = data + at;
            at += size - at < padded ? bytes : padded;
            if (fourBit) {
                for (unsigned i = 0; i < value; ++i) {
                    Put(cursor, width, tables, (literal[i >> 1] >> ((i & 1u) != 0 ? 0 : 4)) & 15u);
                }
            } else {
                for (unsigned i = 0; i < value; ++i) {
                    Put(cursor, width, tables, literal[i]);
                }
            }
            break;
        }
        }
    }
    return true;
}
