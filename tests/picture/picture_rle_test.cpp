// Run-length decoding against a plain model of it written here, one byte at a
// time, over seeded random command streams: runs and literal stretches of every
// length, cut at a row's end or wholly past it, deltas within and past the
// picture, ends of line, streams cut short anywhere. Every set of row kernels,
// with the stream over memory and through small windows refilled by short reads,
// must give the model's answer and, when it decodes, the model's bytes.
#include "bmp_format.h"
#include "bmp_kernel_choice.h"
#include "bmp_rle.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::size_t RowBytesOf(int width) {
    return (static_cast<std::size_t>(width) * kRgbBytes + 3) & ~std::size_t{3};
}

PixelTables MakeTables() {
    PixelTables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        const std::uint8_t entry[4] = {static_cast<std::uint8_t>(i),
                                       static_cast<std::uint8_t>(i * 7 + 3),
                                       static_cast<std::uint8_t>(255 - i), 0};
        std::memcpy(tables.palette[i], entry, 4);
    }
    FillPalettePlanes(tables);
    return tables;
}

// What the decoder must give for `data`: whether it decodes, and every byte of
// the rows (black where nothing is painted, zero padding).
struct Expected {
    bool decodes;
    std::vector<std::uint8_t> rows;
};

Expected Model(const std::vector<std::uint8_t>& data, bool fourBit, const PixelTables& tables,
               int width, int height) {
    const std::size_t rowBytes = RowBytesOf(width);
    Expected out{false, std::vector<std::uint8_t>(rowBytes * static_cast<std::size_t>(height))};
    std::int64_t x = 0;
    std::int64_t y = 0;
    const auto paint = [&](std::int64_t at, unsigned index) {
        if (at < width && y < height) {
            std::memcpy(&out.rows[static_cast<std::size_t>(y) * rowBytes +
                                  static_cast<std::size_t>(at) * kRgbBytes],
                        tables.palette[index], kRgbBytes);
        }
    };
    std::size_t at = 0;
    while (y < height) {
        if (data.size() - at < 2) {
            return out;
        }
        const unsigned count = data[at];
        const unsigned value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i) {
                paint(x + i, fourBit ? (i % 2 == 0 ? value >> 4 : value & 15u) : value);
            }
            x += count;
        } else if (value == kRleEndOfLine) {
            ++y;
            x = 0;
        } else if (value == kRleEndOfBitmap) {
            break;
        } else if (value == kRleDelta) {
            if (data.size() - at < 2) {
                return out;
            }
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            const std::size_t bytes = fourBit ? (value + 1) / 2 : value;
            const std::size_t left = data.size() - at;
            if (left < bytes) {
                return out;
            }
            for (unsigned i = 0; i < value; ++i) {
                const unsigned byte = data[at + (fourBit ? i / 2 : i)];
                paint(x + i, fourBit ? (i % 2 == 0 ? byte >> 4 : byte & 15u) : byte);
            }
            x += value;
            // The padding of the very last stretch may be missing.
            at += left >= bytes + bytes % 2 ? bytes + bytes % 2 : bytes;
        }
    }
    out.decodes = true;
    return out;
}

struct Random {
    std::uint64_t state;
    std::uint32_t Next() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state >> 33);
    }
    unsigned Below(unsigned n) { return Next() % n; }
};

// Mostly what pictures hold (short runs, literal stretches of a few to a few
// dozen pixels), and now and then what a careful decoder must survive: often a
// stretch that ends one pixel before the row's end, on it, or one past it.
std::vector<std::uint8_t> RandomCommands(Random& random, int width, int height) {
    std::vector<std::uint8_t> data;
    for (int row = 0; row < height + 2; ++row) {
        const unsigned commands = random.Below(static_cast<unsigned>(width) / 8 + 4);
        std::int64_t x = 0;
        for (unsigned c = 0; c < commands; ++c) {
            const unsigned kind = random.Below(100);
            const std::int64_t toEnd = width - x + static_cast<std::int64_t>(random.Below(3)) - 1;
            const bool reachEnd = random.Below(4) == 0 && toEnd >= 3 && toEnd <= 255;
            if (kind < 45) { // a run
                const unsigned count = reachEnd    ? static_cast<unsigned>(toEnd)
                                       : kind < 40 ? 1 + random.Below(12)
                                                   : 1 + random.Below(255);
                data.insert(data.end(), {static_cast<std::uint8_t>(count),
                                         static_cast<std::uint8_t>(random.Next())});
                x += count;
            } else if (kind < 96) { // a literal stretch, padded
                const unsigned count = reachEnd    ? static_cast<unsigned>(toEnd)
                                       : kind < 90 ? 3 + random.Below(40)
                                                   : 3 + random.Below(253);
                x += count;
                data.insert(data.end(), {0, static_cast<std::uint8_t>(count)});
                for (unsigned i = 0; i < count; ++i) {
                    data.push_back(static_cast<std::uint8_t>(random.Next()));
                }
                if (data.size() % 2 != 0) {
                    data.push_back(0);
                }
            } else { // a delta, now and then one past the rows
                const unsigned up = random.Below(100) < 3 ? random.Below(255) : random.Below(2);
                const unsigned right = random.Below(40);
                data.insert(data.end(),
                            {0, static_cast<std::uint8_t>(kRleDelta),
                             static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(up)});
                x += right;
            }
        }
        data.insert(data.end(), {0, static_cast<std::uint8_t>(kRleEndOfLine)});
    }
    data.insert(data.end(), {0, static_cast<std::uint8_t>(kRleEndOfBitmap)});
    return data;
}

// A file read in pieces of at most `piece` bytes.
struct PieceFile {
    const std::vector<std::uint8_t>* data;
    std::size_t at;
    std::size_t piece;
};

std::int64_t ReadPiece(void* handle, std::uint8_t* into, std::size_t size, int& /*error*/) {
    auto& file = *static_cast<PieceFile*>(handle);
    std::size_t n = file.data->size() - file.at;
    n = n < size ? n : size;
    n = n < file.piece ? n : file.piece;
    std::memcpy(into, file.data->data() + file.at, n);
    file.at += n;
    return static_cast<std::int64_t>(n);
}

// Decodes `data` as the decoder does, over memory (an exactly sized copy, for
// ASan) when `capacity` is 0, else through a window of `capacity` bytes.
bool Decode(const std::vector<std::uint8_t>& data, bool fourBit, const PixelTables& tables,
            int width, int height, std::size_t capacity, std::size_t piece,
            std::vector<std::uint8_t>& rows) {
    const std::size_t bytes = RowBytesOf(width) * static_cast<std::size_t>(height);
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(bytes + kRunLengthSlack));
    std::memset(pixels, 0xA5, bytes + kRunLengthSlack); // what a reused block might hold
    bool decoded;
    if (capacity == 0) {
        auto* copy = static_cast<std::uint8_t*>(std::malloc(data.size() + 1));
        std::memcpy(copy, data.data(), data.size());
        PictureStream stream = MemoryStream(copy, data.size());
        decoded =
            DecodeRunLengths(stream, fourBit, tables, pixels, width, height, RowBytesOf(width));
        std::free(copy);
    } else {
        PieceFile file{&data, 0, piece};
        const PictureSource source{&file, ReadPiece};
        std::vector<std::uint8_t> window(capacity);
        PictureStream stream = FileStream(source, data.size(), window.data(), capacity);
        decoded =
            DecodeRunLengths(stream, fourBit, tables, pixels, width, height, RowBytesOf(width));
    }
    rows.assign(pixels, pixels + bytes);
    std::free(pixels);
    return decoded;
}

TEST(RunLengthModel, EveryPathAndWindowGivesTheModelsPixels) {
    const PixelTables tables = MakeTables();
    const struct { int width, height; } sizes[] = {{1, 9}, {5, 7}, {64, 12}, {301, 16}, {1000, 10}};
    // Over memory; through windows just large enough for the longest command,
    // and larger, filled a few bytes or a whole window at a time.
    const struct {
        std::size_t capacity, piece;
    } windows[] = {{0, 0}, {260, 1}, {300, 37}, {4096, 4096}};
    Random random{22};
    for (const bool fourBit : {false, true}) {
        for (const auto& size : sizes) {
            const std::vector<std::uint8_t> whole = RandomCommands(random, size.width, size.height);
            // The whole stream, and cut short at a few places.
            std::vector<std::size_t> lengths{whole.size()};
            for (int cut = 0; cut < 3; ++cut) {
                lengths.push_back(random.Below(static_cast<unsigned>(whole.size())));
            }
            for (const std::size_t length : lengths) {
                const std::vector<std::uint8_t> data(whole.begin(), whole.begin() + length);
                const Expected want = Model(data, fourBit, tables, size.width, size.height);
                for (const RowPath path : kEveryRowPath) {
                    if (!UseRowPath(path)) {
                        continue;
                    }
                    for (const auto& w : windows) {
                        SCOPED_TRACE(testing::Message()
                                     << (fourBit ? "RLE4 " : "RLE8 ") << size.width << " x "
                                     << size.height << ", " << length << " of " << whole.size()
                                     << " bytes, " << RowPathName(path) << ", window " << w.capacity
                                     << " filled " << w.piece << " at a time");
                        std::vector<std::uint8_t> rows;
                        const bool decoded = Decode(data, fourBit, tables, size.width, size.height,
                                                    w.capacity, w.piece, rows);
                        ASSERT_EQ(decoded, want.decodes);
                        if (!decoded) {
                            continue;
                        }
                        for (std::size_t i = 0; i < rows.size(); ++i) {
                            ASSERT_EQ(rows[i], want.rows[i])
                                << "row " << i / RowBytesOf(size.width) << ", byte "
                                << i % RowBytesOf(size.width);
                        }
                    }
                }
            }
        }
    }
    UseBestRowPath();
}

} // namespace
