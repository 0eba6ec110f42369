// Writes the decoding bench's BMP pictures.
#include "bench_pictures.h"

#include <cstdio>

namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void Patch32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Palette index of pixel (x, y), y counted from the bottom row: runs whose
// length (1 to 7) changes from row to row.
std::uint8_t IndexAt(int x, int y) {
    return static_cast<std::uint8_t>(x / (1 + y % 7) + y / 16);
}

// The colour of a palette entry, and of a pixel in the true-colour kinds.
void ColourOf(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    red = index;
    green = static_cast<std::uint8_t>(index * 7);
    blue = static_cast<std::uint8_t>(255 - index);
}

// One row of RLE8: runs of three or more as encoded runs, everything else
// gathered into absolute stretches (padded to an even length), then end of line.
void EncodeRleRow(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& row) {
    const std::size_t width = row.size();
    std::size_t x = 0;
    while (x < width) {
        std::size_t run = 1;
        while (x + run < width && run < 255 && row[x + run] == row[x]) {
            ++run;
        }
        if (run >= 3) {
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(row[x]);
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
        const std::size_t count = end - x;
        if (count < 3) {
            for (std::size_t i = 0; i < count; ++i) {
                out.push_back(1);
                out.push_back(row[x + i]);
            }
        } else {
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(count));
            out.insert(out.end(), row.begin() + x, row.begin() + end);
            if (count % 2 != 0) {
                out.push_back(0);
            }
        }
        x = end;
    }
    out.push_back(0);
    out.push_back(0);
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
    }
    return "?";
}

std::vector<std::uint8_t> EncodeBenchPicture(PictureKind kind, int width, int height) {
    const bool indexed = kind == PictureKind::Indexed8 || kind == PictureKind::Rle8;
    const int bits = kind == PictureKind::Rgb24 ? 24 : kind == PictureKind::Rgb32 ? 32 : 8;
    const std::uint32_t paletteBytes = indexed ? 256 * 4 : 0;
    const std::uint32_t offset = 14 + 40 + paletteBytes;

    std::vector<std::uint8_t> out;
    out.reserve(offset + static_cast<std::size_t>(width) * height * (bits / 8) + height * 4);
    out.push_back('B');
    out.push_back('M');
    Put32(out, 0); // file size, patched below
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bits));
    Put32(out, kind == PictureKind::Rle8 ? 1 : 0); // BI_RLE8 or BI_RGB
    Put32(out, 0);                                 // image size, patched below
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, indexed ? 256 : 0);
    Put32(out, 0);
    if (indexed) {
        for (int i = 0; i < 256; ++i) {
            std::uint8_t red, green, blue;
            ColourOf(static_cast<std::uint8_t>(i), red, green, blue);
            out.push_back(blue);
            out.push_back(green);
            out.push_back(red);
            out.push_back(0);
        }
    }

    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits / 8 + 3) / 4 * 4;
    for (int y = 0; y < height; ++y) { // bottom row first
        for (int x = 0; x < width; ++x) {
            row[x] = IndexAt(x, y);
        }
        if (kind == PictureKind::Rle8) {
            EncodeRleRow(out, row);
            continue;
        }
        const std::size_t start = out.size();
        for (int x = 0; x < width; ++x) {
            if (indexed) {
                out.push_back(row[x]);
                continue;
            }
            std::uint8_t red, green, blue;
            ColourOf(row[x], red, green, blue);
            out.push_back(blue);
            out.push_back(green);
            out.push_back(red);
            if (bits == 32) {
                out.push_back(0);
            }
        }
        while (out.size() - start < rowBytes) {
            out.push_back(0);
        }
    }
    if (kind == PictureKind::Rle8) {
        out.push_back(0);
        out.push_back(1);
    }
    Patch32(out, 2, static_cast<std::uint32_t>(out.size()));
    Patch32(out, 34, static_cast<std::uint32_t>(out.size() - offset));
    return out;
}

bool WriteBenchPicture(const std::string& path, PictureKind kind, int width, int height) {
    const std::vector<std::uint8_t> bytes = EncodeBenchPicture(kind, width, height);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
