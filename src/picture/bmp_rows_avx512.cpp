// AVX-512 versions of the row kernels (with the byte permutes of VBMI), and the
// RLE8 decoder with stores of its own. A 64-byte register holds 21 whole
// 24-bit pixels or 16 32-bit ones, and two permutes look a byte up in a
// 128-byte table, so the palette's channels are looked up 64 pixels at a time
// with no load per pixel. Short rows and the ends of rows use masked loads and
// stores, which touch no byte outside the mask: these kernels read and write
// exactly their pixels. Compiled function by function for these instructions
// and used only when the processor says it has them.
#include "bmp_rows_avx512.h"

#include "bmp_format.h"

#include <cstring>

// 64-bit processors only: the masks are 64-bit words. Not on Windows, where
// GCC does not keep the stack aligned to 64 bytes for the registers it spills.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define TEMBROLIS_HAVE_AVX512_ROWS 1
#include <immintrin.h>
#endif

#if defined(TEMBROLIS_HAVE_AVX512_ROWS)

// The run-length loop compiled for these instructions (its functions are
// internal to this file), so that the painter's stores inline into it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2"))),          \
                             apply_to = function)
#include "bmp_rle_loop.h"
#pragma clang attribute pop
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi,bmi2")
#include "bmp_rle_loop.h"
#pragma GCC pop_options
#endif

#define TEMBROLIS_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2")))

namespace {

constexpr int kLane = 64;
// 24-bit pixels per register (63 of its bytes).
constexpr std::int32_t kBgrStep = 21;
// 32-bit pixels per register (48 bytes of output).
constexpr std::int32_t kBgrxStep = 16;
// Pixels per block of three output registers, aligned where the output is.
constexpr std::int32_t kBlockPixels = 64;
constexpr int kBlockOut = 3;
// Palette pixels per step, and their output in three registers.
constexpr std::int32_t kPaletteStep = 64;
constexpr int kPaletteOut = 3;

// Permutes: blue-green-red to red-green-blue within 21 pixels (byte 63 stays);
// 16 blue-green-red-unused pixels to 48 bytes of red-green-blue; 64 pixels of
// three channel registers to three registers of red-green-blue (red from a
// two-register table of red and green, blue merged in with a mask); and one
// palette entry repeated over 64 pixels.
struct Avx512Tables {
    std::uint8_t bgr[kLane];
    std::uint8_t bgrx[kLane];
    std::uint8_t bgrBlock[kBlockOut][kLane];
    std::uint8_t bgrxBlock[kBlockOut][kLane];
    std::uint8_t redGreen[kPaletteOut][kLane];
    std::uint8_t blue[kPaletteOut][kLane];
    std::uint8_t repeat[kPaletteOut][kLane];
    std::uint64_t blueMask[kPaletteOut];
};

constexpr Avx512Tables MakeAvx512Tables() {
    Avx512Tables t{};
    for (int j = 0; j < kLane; ++j) {
        t.bgr[j] = static_cast<std::uint8_t>(j < 63 ? j + 2 - 2 * (j % 3) : j);
        const int pixel = j / 3;
        t.bgrx[j] = static_cast<std::uint8_t>(j < 48 ? pixel * 4 + 2 - j % 3 : 0);
    }
    for (int k = 0; k < kBlockOut; ++k) {
        for (int j = 0; j < kLane; ++j) {
            const int at = k * kLane + j;
            // Output register k of a block from input registers k and k + 1
            // (24 bits: 0 and 1, 0 and 1, 1 and 2), counted from the first of them.
            const int bgrFrom = at + 2 - 2 * (at % 3) - (k == 2 ? kLane : 0);
            // Its one byte from register 2 (block byte 126 is input byte 128)
            // comes in separately; the index here is any.
            t.bgrBlock[k][j] = static_cast<std::uint8_t>(bgrFrom < 2 * kLane ? bgrFrom : 0);
            t.bgrxBlock[k][j] = static_cast<std::uint8_t>(at / 3 * 4 + 2 - at % 3 - k * kLane);
        }
    }
    for (int k = 0; k < kPaletteOut; ++k) {
        for (int j = 0; j < kLane; ++j) {
            const int at = k * kLane + j;
            const int pixel = at / 3;
            const int channel = at % 3;
            t.redGreen[k][j] = static_cast<std::uint8_t>(channel == 1 ? kLane + pixel : pixel);
            t.blue[k][j] = static_cast<std::uint8_t>(pixel);
            if (channel == 2) {
                t.blueMask[k] |= std::uint64_t{1} << j;
            }
            t.repeat[k][j] = static_cast<std::uint8_t>(at % 3);
        }
    }
    return t;
}

alignas(64) constexpr Avx512Tables kAvx = MakeAvx512Tables();

TEMBROLIS_AVX512 __m512i Table(const std::uint8_t* bytes) {
    return _mm512_loadu_si512(bytes);
}

// The bytes of `value` in the order `order` gives (each index's low six bits).
// Through the two-table permute with the same table twice: the one-table form's
// header leaves a register undefined that GCC 12 warns about.
TEMBROLIS_AVX512 __m512i Permute(__m512i order, __m512i value) {
    return _mm512_permutex2var_epi8(value, order, value);
}

// The lowest `count` bits set, count <= 64.
TEMBROLIS_AVX512 __mmask64 LowBits(std::size_t count) {
    return count >= 64 ? ~__mmask64{0} : _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(count));
}

// Pixels before the first whose output starts on a 64-byte boundary (at most
// 63: 3 * 43 is 1 modulo 64), so that blocks store whole cache lines.
std::int32_t PixelsToAlignment(const std::uint8_t* target) {
    const unsigned shortOf = static_cast<unsigned>(-reinterpret_cast<std::uintptr_t>(target)) & 63u;
    return static_cast<std::int32_t>(shortOf * 43u & 63u);
}

// `count` 24-bit pixels from `source` to `target`, red and blue swapped, 21 at
// a time; the two may be the same. Each step's load comes before the previous
// step's store, and a full step's 64th byte is stored as it was loaded.
TEMBROLIS_AVX512 void Bgr24ToRgbSteps(const std::uint8_t* source, std::uint8_t* target,
                                      std::int32_t count) {
    const __m512i order = Table(kAvx.bgr);
    std::int32_t x = 0;
    // Full 64-byte loads and stores while 22 pixels (66 bytes) are left.
    if (count >= kBgrStep + 1) {
        __m512i next = _mm512_loadu_si512(source);
        for (; x + 2 * kBgrStep + 1 <= count; x += kBgrStep) {
            const __m512i here = next;
            next = _mm512_loadu_si512(source + (x + kBgrStep) * kRgbBytes);
            _mm512_storeu_si512(target + x * kRgbBytes, Permute(order, here));
        }
        _mm512_storeu_si512(target + x * kRgbBytes, Permute(order, next));
        x += kBgrStep;
    }
    while (x < count) {
        const std::int32_t left = count - x < kBgrStep ? count - x : kBgrStep;
        const __mmask64 mask = LowBits(static_cast<std::size_t>(left) * kRgbBytes);
        const __m512i here = _mm512_maskz_loadu_epi8(mask, source + x * kRgbBytes);
        _mm512_mask_storeu_epi8(target + x * kRgbBytes, mask, Permute(order, here));
        x += left;
    }
}

// `count` 24-bit pixels from `source` to `target`, red and blue swapped; the
// two may be the same. Up to alignment in steps, then 64 pixels at a time in
// three registers, all three loaded before any is stored, then steps again.
TEMBROLIS_AVX512 void Bgr24ToRgb(const std::uint8_t* source, std::uint8_t* target,
                                 std::int32_t count) {
    std::int32_t x = PixelsToAlignment(target);
    if (count - x < kBlockPixels) {
        Bgr24ToRgbSteps(source, target, count);
        return;
    }
    Bgr24ToRgbSteps(source, target, x);
    const __m512i order0 = Table(kAvx.bgrBlock[0]);
    const __m512i order1 = Table(kAvx.bgrBlock[1]);
    const __m512i order2 = Table(kAvx.bgrBlock[2]);
    const __mmask64 fromThird = __mmask64{1} << 62;
    for (; x + kBlockPixels <= count; x += kBlockPixels) {
        const std::size_t at = static_cast<std::size_t>(x) * kRgbBytes;
        const __m512i a = _mm512_loadu_si512(source + at);
        const __m512i b = _mm512_loadu_si512(source + at + kLane);
        const __m512i c = _mm512_loadu_si512(source + at + 2 * kLane);
        const __m512i middle = _mm512_permutex2var_epi8(a, order1, b);
        _mm512_storeu_si512(target + at, _mm512_permutex2var_epi8(a, order0, b));
        _mm512_storeu_si512(target + at + kLane, _mm512_mask_permutexvar_epi8(
                                                     middle, fromThird, _mm512_setzero_si512(), c));
        _mm512_storeu_si512(target + at + 2 * kLane, _mm512_permutex2var_epi8(b, order2, c));
    }
    const std::size_t done = static_cast<std::size_t>(x) * kRgbBytes;
    Bgr24ToRgbSteps(source + done, target + done, count - x);
}

void DecodeRow24Avx512(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                       const PixelTables& /*tables*/) {
    Bgr24ToRgb(source, target, count);
}

void SwapRedBlueAvx512(std::uint8_t* pixels, std::int32_t count) {
    Bgr24ToRgb(pixels, pixels, count);
}

// `count` 32-bit pixels to 24-bit ones, 16 at a time. Each step's load comes
// before its store, which ends before the next step's load begins, so `target`
// may be `source` or lie before it.
TEMBROLIS_AVX512 void Bgrx32ToRgbSteps(const std::uint8_t* source, std::uint8_t* target,
                                       std::int32_t count) {
    const __m512i order = Table(kAvx.bgrx);
    std::int32_t x = 0;
    // Full stores (16 bytes past the step, written again by the next) while
    // 22 pixels of output room are left.
    for (; x + kBgrxStep + 6 <= count; x += kBgrxStep) {
        const __m512i here = _mm512_loadu_si512(source + static_cast<std::size_t>(x) * 4);
        _mm512_storeu_si512(target + x * kRgbBytes, Permute(order, here));
    }
    while (x < count) {
        const std::int32_t left = count - x < kBgrxStep ? count - x : kBgrxStep;
        const __m512i here = _mm512_maskz_loadu_epi8(LowBits(static_cast<std::size_t>(left) * 4),
                                                     source + static_cast<std::size_t>(x) * 4);
        _mm512_mask_storeu_epi8(target + x * kRgbBytes,
                                LowBits(static_cast<std::size_t>(left) * kRgbBytes),
                                Permute(order, here));
        x += left;
    }
}

// As Bgrx32ToRgbSteps, up to alignment, then 64 pixels at a time: four loads,
// then three whole stores.
TEMBROLIS_AVX512 void DecodeRow32Avx512(const std::uint8_t* source, std::uint8_t* target,
                                        std::int32_t count, const PixelTables& /*tables*/) {
    std::int32_t x = PixelsToAlignment(target);
    if (count - x < kBlockPixels) {
        Bgrx32ToRgbSteps(source, target, count);
        return;
    }
    Bgrx32ToRgbSteps(source, target, x);
    const __m512i order0 = Table(kAvx.bgrxBlock[0]);
    const __m512i order1 = Table(kAvx.bgrxBlock[1]);
    const __m512i order2 = Table(kAvx.bgrxBlock[2]);
    for (; x + kBlockPixels <= count; x += kBlockPixels) {
        const std::uint8_t* from = source + static_cast<std::size_t>(x) * 4;
        std::uint8_t* to = target + static_cast<std::size_t>(x) * kRgbBytes;
        const __m512i a = _mm512_loadu_si512(from);
        const __m512i b = _mm512_loadu_si512(from + kLane);
        const __m512i c = _mm512_loadu_si512(from + 2 * kLane);
        const __m512i d = _mm512_loadu_si512(from + 3 * kLane);
        const __m512i first = _mm512_permutex2var_epi8(a, order0, b);
        const __m512i second = _mm512_permutex2var_epi8(b, order1, c);
        const __m512i third = _mm512_permutex2var_epi8(c, order2, d);
        _mm512_storeu_si512(to, first);
        _mm512_storeu_si512(to + kLane, second);
        _mm512_storeu_si512(to + 2 * kLane, third);
    }
    Bgrx32ToRgbSteps(source + static_cast<std::size_t>(x) * 4,
                     target + static_cast<std::size_t>(x) * kRgbBytes, count - x);
}

// One channel of 64 palette entries at once: four registers of the channel's
// 256 bytes, looked up with the indices' low seven bits in two halves and
// chosen between by the eighth.
struct ChannelPlane {
    __m512i low0, low1, high0, high1;
};

TEMBROLIS_AVX512 ChannelPlane LoadPlane(const std::uint8_t* plane) {
    return ChannelPlane{_mm512_loadu_si512(plane), _mm512_loadu_si512(plane + 64),
                        _mm512_loadu_si512(plane + 128), _mm512_loadu_si512(plane + 192)};
}

TEMBROLIS_AVX512 __m512i LookUp(const ChannelPlane& plane, __m512i indices, __mmask64 high) {
    const __m512i low = _mm512_permutex2var_epi8(plane.low0, indices, plane.low1);
    const __m512i upper = _mm512_permutex2var_epi8(plane.high0, indices, plane.high1);
    return _mm512_mask_blend_epi8(high, low, upper);
}

// The palette's planes and the permutes that interleave them, loaded once per
// row or per run-length picture.
struct PaletteLookup {
    ChannelPlane red, green, blue;
    __m512i redGreen[kPaletteOut];
    __m512i blueFrom[kPaletteOut];
    __m512i repeat[kPaletteOut];
};

TEMBROLIS_AVX512 PaletteLookup LoadLookup(const PixelTables& tables) {
    PaletteLookup lookup;
    lookup.red = LoadPlane(tables.planes[0]);
    lookup.green = LoadPlane(tables.planes[1]);
    lookup.blue = LoadPlane(tables.planes[2]);
    for (int k = 0; k < kPaletteOut; ++k) {
        lookup.redGreen[k] = Table(kAvx.redGreen[k]);
        lookup.blueFrom[k] = Table(kAvx.blue[k]);
        lookup.repeat[k] = Table(kAvx.repeat[k]);
    }
    return lookup;
}

// The three registers of red-green-blue bytes of 64 palette indices.
struct RgbBlock {
    __m512i part[kPaletteOut];
};

TEMBROLIS_AVX512 inline RgbBlock LookUpBlock(const PaletteLookup& lookup, __m512i indices) {
    const __mmask64 high = _mm512_movepi8_mask(indices);
    const __m512i r = LookUp(lookup.red, indices, high);
    const __m512i g = LookUp(lookup.green, indices, high);
    const __m512i b = LookUp(lookup.blue, indices, high);
    RgbBlock block;
    for (int k = 0; k < kPaletteOut; ++k) {
        const __m512i rg = _mm512_permutex2var_epi8(r, lookup.redGreen[k], g);
        block.part[k] = _mm512_mask_permutexvar_epi8(rg, kAvx.blueMask[k], lookup.blueFrom[k], b);
    }
    return block;
}

// Up to 64 pixels (`left`) of palette indices at `source`, exactly, to
// `target`. Fewer than 64 go through masked loads and stores with no branch on
// their number, since run-length literals come in every length.
TEMBROLIS_AVX512 inline void PaletteStep(const PaletteLookup& lookup, const std::uint8_t* source,
                                         std::uint8_t* target, std::size_t left) {
    if (left >= kPaletteStep) {
        const RgbBlock block = LookUpBlock(lookup, _mm512_loadu_si512(source));
        for (int k = 0; k < kPaletteOut; ++k) {
            _mm512_storeu_si512(target + k * kLane, block.part[k]);
        }
        return;
    }
    const RgbBlock block = LookUpBlock(lookup, _mm512_maskz_loadu_epi8(LowBits(left), source));
    const std::size_t bytes = left * kRgbBytes;
    for (int k = 0; k < kPaletteOut; ++k) {
        const std::size_t at = static_cast<std::size_t>(k) * kLane;
        _mm512_mask_storeu_epi8(target + at, LowBits(bytes > at ? bytes - at : 0), block.part[k]);
    }
}

TEMBROLIS_AVX512 inline void PaletteRow(const PaletteLookup& lookup, const std::uint8_t* source,
                                        std::uint8_t* target, std::size_t count) {
    for (std::size_t x = 0; x < count; x += kPaletteStep) {
        PaletteStep(lookup, source + x, target + x * kRgbBytes, count - x);
    }
}

TEMBROLIS_AVX512 void DecodeRow8Avx512(const std::uint8_t* source, std::uint8_t* target,
                                       std::int32_t count, const PixelTables& tables) {
    if (count > 0) {
        PaletteRow(LoadLookup(tables), source, target, static_cast<std::size_t>(count));
    }
}

// The run-length decoder's stores: a literal and a span of the fast loop's
// indices through the palette lookup, read and written exactly; a run as three
// 64-byte stores of its colour per 64 pixels, up to 189 bytes past its last
// pixel.
struct Avx512Painter {
    static constexpr bool kGathers = true;
    const PaletteLookup& lookup;
    const PixelTables& tables;

    TEMBROLIS_AVX512 void Run(std::uint8_t* target, std::size_t fits, unsigned value) const {
        std::uint32_t word;
        std::memcpy(&word, tables.palette[value], 4);
        const __m512i colour = _mm512_set1_epi32(static_cast<int>(word));
        const __m512i a = Permute(lookup.repeat[0], colour);
        const __m512i b = Permute(lookup.repeat[1], colour);
        const __m512i c = Permute(lookup.repeat[2], colour);
        std::size_t done = 0;
        do {
            _mm512_storeu_si512(target, a);
            _mm512_storeu_si512(target + kLane, b);
            _mm512_storeu_si512(target + 2 * kLane, c);
            target += kPaletteOut * kLane;
            done += kPaletteStep;
        } while (done < fits);
    }
    TEMBROLIS_AVX512 void Literal(std::uint8_t* target, std::size_t fits,
                                  const std::uint8_t* literal, std::size_t /*held*/) const {
        PaletteRow(lookup, literal, target, fits);
    }
    TEMBROLIS_AVX512 void Span(std::uint8_t* target, const std::uint8_t* indices,
                               std::size_t count) const {
        PaletteRow(lookup, indices, target, count);
    }
};
static_assert(kPaletteOut * kLane <= kRunLengthSlack + kRgbBytes, "a run may reach past the rows");

TEMBROLIS_AVX512 bool RunLengths8Avx512(PictureStream& stream, const PixelTables& tables,
                                        std::uint8_t* pixels, std::int32_t width,
                                        std::int32_t height, std::size_t rowBytes) {
    const PaletteLookup lookup = LoadLookup(tables);
    Avx512Painter painter{lookup, tables};
    return run_lengths::DecodeWith(stream, false, painter, pixels, width, height, rowBytes);
}

} // namespace

bool Avx512RowKernels(RowKernels& kernels) {
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
        !__builtin_cpu_supports("avx512vbmi") || !__builtin_cpu_supports("bmi2")) {
        return false;
    }
    kernels = RowKernels{DecodeRow24Avx512, DecodeRow32Avx512, DecodeRow8Avx512, SwapRedBlueAvx512,
                         RunLengths8Avx512};
    return true;
}

#else

bool Avx512RowKernels(RowKernels& /*kernels*/) {
    return false;
}

#endif
