// Writes the decoding bench's BMP pictures.
#include "bench_pictures.h"

#include "bmp_writer.h"
#include "byte_writer.h"

#include <cstddef>
#include <utility>

namespace {

// Palette index of pixel (x, y), y counted from the bottom row: runs whose
// length (1 to 7) changes from row to row.
std::uint8_t IndexAt(int x, int y) {
    return static_cast<std::uint8_t>(x / (1 + y % 7) + y / 16);
}

// The colour of a palette entry, and of a pixel in the true-colour kinds.
Rgb ColourOf(std::uint8_t index) {
    return Rgb{index, static_cast<std::uint8_t>(index * 7), static_cast<std::uint8_t>(255 - index)};
}

// One row of RLE8: runs of three or more as encoded runs, everything else
// gathered into absolute stretches, then end of line.
void EncodeRleRow(RleStream& out, const std::vector<std::uint8_t>& row) {
    const std::size_t width = row.size();
    std::size_t x = 0;
    while (x < width) {
        std::size_t run = 1;
        while (x + run < width && run < 255 && row[x + run] == row[x]) {
            ++run;
        }
        if (run >= 3) {
            out.Run(static_cast<int>(run), row[x]);
            x += run;
            continue;
        }
        // Gather literals up to the next run of three.
        std::size_t end = x;
        while (end < width && end - x < 255) {
            if (end + 2 < width && row[end] == row[end + 1] && row[end] == row[end + 2]) {
                break;
            }
            ++end;
        }
        if (end - x < 3) { // too short for a literal: runs of one
            for (std::size_t i = x; i < end; ++i) {
                out.Run(1, row[i]);
            }
        } else {
            out.Literal(std::vector<int>(row.begin() + x, row.begin() + end));
        }
        x = end;
    }
    out.EndOfLine();
}

// A small seeded generator (splitmix64), so that the realistic picture is the
// same on every machine and with every standard library.
struct Random {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    int Between(int low, int high) {
        return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }
};

constexpr std::uint64_t kRealisticSeed = 22;
constexpr int kShortestLiteral = 3;
constexpr int kLongestLiteral = 40;
// Each further pixel of a run follows with this chance (in 1/256), so run
// lengths are geometric from 1 on with a mean of 1 / (1 - 224/256) = 8.
constexpr unsigned kRunGoesOn = 224;
constexpr int kLongestRun = 255;

// RLE8 as a drawing or a screenshot gives it: literal stretches of 3 to 40
// random pixels and runs of geometric length, in turn, each cut at the row's end
// (where fewer than three pixels are left for a literal, they go as runs of one).
void EncodeRealisticRle(RleStream& out, int width, int height) {
    Random random{kRealisticSeed};
    std::vector<int> literal;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            const int left = width - x;
            int span = random.Between(kShortestLiteral, kLongestLiteral);
            span = span < left ? span : left;
            if (span >= kShortestLiteral) {
                literal.clear();
                for (int i = 0; i < span; ++i) {
                    literal.push_back(random.Between(0, 255));
                }
                out.Literal(literal);
            } else {
                for (int i = 0; i < span; ++i) {
                    out.Run(1, random.Between(0, 255));
                }
            }
            x += span;
            if (x >= width) {
                break;
            }
            int run = 1;
            while (run < kLongestRun && run < width - x && (random.Next() & 255u) < kRunGoesOn) {
                ++run;
            }
            out.Run(run, random.Between(0, 255));
            x += run;
        }
        out.EndOfLine();
    }
    out.EndOfBitmap();
}

} // namespace

const char* KindName(PictureKind kind) {
    switch (kind) {
    case PictureKind::Rgb24:
        return "24";
    case PictureKind::Rgb32:
        return "32";
    case PictureKind::Indexed8:
        return "8";
    case PictureKind::Rle8:
        return "rle8";
    case PictureKind::Rle8Realistic:
        return "rle8real";
    }
    return "?";
}

std::vector<std::uint8_t> EncodeBenchPicture(PictureKind kind, int width, int height) {
    const bool runLengths = kind == PictureKind::Rle8 || kind == PictureKind::Rle8Realistic;
    const bool indexed = kind == PictureKind::Indexed8 || runLengths;
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = kind == PictureKind::Rgb24 ? 24 : kind == PictureKind::Rgb32 ? 32 : 8;
    layout.compression = runLengths ? kBmpRle8 : kBmpRgb;
    if (indexed) {
        layout.colorsUsed = 256;
        for (int i = 0; i < 256; ++i) {
            layout.palette.push_back(ColourOf(static_cast<std::uint8_t>(i)));
        }
    }
    if (kind == PictureKind::Rle8Realistic) {
        RleStream stream;
        EncodeRealisticRle(stream, width, height);
        layout.pixelData = std::move(stream.bytes);
        return WriteBmp(layout);
    }
    if (kind == PictureKind::Rle8) {
        RleStream stream;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
        for (int y = 0; y < height; ++y) { // bottom row first
            for (int x = 0; x < width; ++x) {
                row[x] = IndexAt(x, y);
            }
            EncodeRleRow(stream, row);
        }
        stream.EndOfBitmap();
        layout.pixelData = std::move(stream.bytes);
        return WriteBmp(layout);
    }
    std::vector<std::uint32_t> values; // top row first
    values.reserve(static_cast<std::size_t>(width) * height);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index = IndexAt(x, y);
            const Rgb c = ColourOf(index);
            values.push_back(indexed ? index
                                     : static_cast<std::uint32_t>(c.red) << 16 |
                                           static_cast<std::uint32_t>(c.green) << 8 | c.blue);
        }
    }
    layout.pixelData = PackRows(width, height, layout.bitCount, values, false);
    return WriteBmp(layout);
}

bool WriteBenchPicture(const std::string& path, PictureKind kind, int width, int height) {
    return WriteFileBytes(path, EncodeBenchPicture(kind, width, height));
}
