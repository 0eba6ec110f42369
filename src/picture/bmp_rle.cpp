// Run-length decoding of RLE8 and RLE4 pixel data, straight into RGB rows,
// with the plain stores. The fast loop (bmp_rle_loop.h) paints through the
// 8-bit row kernel; the careful step stores a run of up to eight pixels as one
// 24-byte copy of a ready pattern, with no loop that depends on its length, and
// a literal in blocks of eight pixels, or through the 8-bit row kernel when it
// is long. Kernels with a run-length decoder of their own
// (RowKernels::runLengths8) take RLE8 instead.
#include "bmp_rle.h"

#include "bmp_kernel_choice.h"
#include "bmp_rle_loop.h"

#include <cstring>

namespace {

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

// `fits` pixels of a run of `value`, in copies of the value's pattern.
void PutRun(std::uint8_t* target, const RunPatterns& patterns, std::size_t fits, unsigned value) {
    const std::uint8_t* pattern = patterns.bytes[value];
    for (std::size_t done = 0; done < fits; done += kPatternPixels, target += kPatternBytes) {
        std::memcpy(target, pattern, kPatternBytes);
    }
}

// RLE8 literal stretches from this length on go through the 8-bit row kernel.
constexpr std::size_t kLongLiteralPixels = 32;

// The first `fits` pixels of a literal stretch, one byte (RLE8) or nibble
// (RLE4) each, of which the window holds `held` bytes from `literal` on (the
// stretch and what follows it). Long RLE8 stretches are 8-bit rows to the row
// kernel; shorter ones go in blocks of eight pixels where the window holds
// whole blocks, each pixel stored four bytes wide.
void PutLiteral(std::uint8_t* target, bool fourBit, const RowKernels& kernels,
                const PixelTables& tables, const std::uint8_t* literal, std::size_t held,
                std::size_t fits) {
    if (fourBit) {
        for (std::size_t i = 0; i < fits; ++i, target += kRgbBytes) {
            std::memcpy(target, tables.palette[Nibble(literal, i)], 4);
        }
        return;
    }
    if (fits >= kLongLiteralPixels) {
        kernels.palette8(literal, target, static_cast<std::int32_t>(fits), tables);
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

// The plain stores, for the command loop. With a SIMD 8-bit kernel the fast
// loop gathers indices for it; with the plain one its own stores of runs and
// literal stretches are faster.
template <bool kGatherIndices> struct PlainPainter {
    static constexpr bool kGathers = kGatherIndices;
    const RowKernels& kernels;
    const PixelTables& tables;
    const RunPatterns& patterns;
    bool fourBit;

    void Run(std::uint8_t* target, std::size_t fits, unsigned value) const {
        PutRun(target, patterns, fits, value);
    }
    void Literal(std::uint8_t* target, std::size_t fits, const std::uint8_t* literal,
                 std::size_t held) const {
        PutLiteral(target, fourBit, kernels, tables, literal, held, fits);
    }
    void FastRun(std::uint8_t* target, std::size_t count, unsigned value) const {
        PutRun(target, patterns, count, value);
    }
    void FastLiteral(std::uint8_t* target, std::size_t count, const std::uint8_t* literal) const {
        PutLiteral(target, fourBit, kernels, tables, literal, run_lengths::kFastLiteralReach,
                   count);
    }
    void Span(std::uint8_t* target, const std::uint8_t* indices, std::size_t count) const {
        kernels.palette8(indices, target, static_cast<std::int32_t>(count), tables);
    }
};

template <bool kGatherIndices>
bool DecodePlain(PictureStream& stream, bool fourBit, const RowKernels& kernels,
                 const PixelTables& tables, const RunPatterns& patterns, std::uint8_t* pixels,
                 std::int32_t width, std::int32_t height, std::size_t rowBytes) {
    PlainPainter<kGatherIndices> painter{kernels, tables, patterns, fourBit};
    return run_lengths::DecodeWith(stream, fourBit, painter, pixels, width, height, rowBytes);
}

} // namespace

bool DecodeRunLengths(PictureStream& stream, bool fourBit, const PixelTables& tables,
                      std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                      std::size_t rowBytes) {
    const RowKernels& kernels = ActiveRowKernels();
    if (!fourBit && kernels.runLengths8 != nullptr) {
        return kernels.runLengths8(stream, tables, pixels, width, height, rowBytes);
    }
    RunPatterns patterns;
    SetUpPatterns(fourBit, tables, patterns);
    if (kernels.palette8 == DecodeRow8) {
        return DecodePlain<false>(stream, fourBit, kernels, tables, patterns, pixels, width, height,
                                  rowBytes);
    }
    return DecodePlain<true>(stream, fourBit, kernels, tables, patterns, pixels, width, height,
                             rowBytes);
}
