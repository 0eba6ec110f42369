// SSSE3 versions of the row kernels for the commonest layouts, 24 and 32 bits:
// sixteen pixels per step with byte shuffles, the rest of a row with the plain
// loop. Compiled for SSSE3 function by function and used only when the processor
// says it has it; elsewhere (other processors, other compilers) there are none.
#include "bmp_rows_ssse3.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TEMBROLIS_HAVE_SSSE3_ROWS 1
#include <tmmintrin.h>
#endif

#if defined(TEMBROLIS_HAVE_SSSE3_ROWS)

namespace {

// Pixels per step: 48 bytes of 24-bit pixels, 64 of 32-bit ones, 48 of output.
constexpr std::int32_t kStepPixels = 16;
constexpr int kLane = 16;
constexpr std::uint8_t kZero = 0x80; // a shuffle index that gives 0

// Shuffles that turn three 16-byte registers of blue-green-red pixels into three
// of red-green-blue: output register `out` is the OR of input register `in`
// shuffled by masks[out][in]. Output byte j = 3k + c comes from input byte
// 3k + 2 - c.
struct Bgr24Masks {
    std::uint8_t masks[3][3][kLane];
};

constexpr Bgr24Masks MakeBgr24Masks() {
    Bgr24Masks m{};
    for (int out = 0; out < 3; ++out) {
        for (int in = 0; in < 3; ++in) {
            for (int i = 0; i < kLane; ++i) {
                const int j = out * kLane + i;
                const int from = j + 2 - 2 * (j % 3);
                m.masks[out][in][i] =
                    from / kLane == in ? static_cast<std::uint8_t>(from % kLane) : kZero;
            }
        }
    }
    return m;
}

alignas(16) constexpr Bgr24Masks kBgr24 = MakeBgr24Masks();

// Four blue-green-red-unused pixels to twelve red-green-blue bytes, then four zeros.
alignas(16) constexpr std::uint8_t kBgrx32Mask[kLane] = {2, 1,  0,  6,  5,     4,     10,    9,
                                                         8, 14, 13, 12, kZero, kZero, kZero, kZero};

// Four red-green-blue-zero palette entries to twelve red-green-blue bytes, then four zeros.
alignas(16) constexpr std::uint8_t kRgbx32Mask[kLane] = {
    0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, kZero, kZero, kZero, kZero};

__attribute__((target("ssse3"))) __m128i Mask(const std::uint8_t* bytes) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

__attribute__((target("ssse3"))) __m128i Load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

__attribute__((target("ssse3"))) void Store(std::uint8_t* at, __m128i value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
}

// The tail of a row that is shorter than a step, one pixel at a time. `target`
// may be `source`.
void Bgr24Tail(const std::uint8_t* source, std::uint8_t* target, std::int32_t count) {
    for (std::int32_t x = 0; x < count; ++x, source += kRgbBytes, target += kRgbBytes) {
        const std::uint8_t blue = source[0];
        const std::uint8_t green = source[1];
        target[0] = source[2];
        target[1] = green;
        target[2] = blue;
    }
}

// All three loads of a step come before its stores, so `target` may be `source`;
// the stores are 16 bytes wide and never reach into the next step's loads.
__attribute__((target("ssse3"))) void Bgr24ToRgb(const std::uint8_t* source, std::uint8_t* target,
                                                 std::int32_t count) {
    const auto& m = kBgr24.masks;
    std::int32_t x = 0;
    for (; x + kStepPixels <= count; x += kStepPixels) {
        const std::uint8_t* from = source + static_cast<std::size_t>(x) * kRgbBytes;
        std::uint8_t* to = target + static_cast<std::size_t>(x) * kRgbBytes;
        const __m128i a = Load(from);
        const __m128i b = Load(from + kLane);
        const __m128i c = Load(from + 2 * kLane);
        const __m128i out0 =
            _mm_or_si128(_mm_shuffle_epi8(a, Mask(m[0][0])), _mm_shuffle_epi8(b, Mask(m[0][1])));
        const __m128i out1 = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(a, Mask(m[1][0])), _mm_shuffle_epi8(b, Mask(m[1][1]))),
            _mm_shuffle_epi8(c, Mask(m[1][2])));
        const __m128i out2 =
            _mm_or_si128(_mm_shuffle_epi8(b, Mask(m[2][1])), _mm_shuffle_epi8(c, Mask(m[2][2])));
        Store(to, out0);
        Store(to + kLane, out1);
        Store(to + 2 * kLane, out2);
    }
    const std::size_t done = static_cast<std::size_t>(x) * kRgbBytes;
    Bgr24Tail(source + done, target + done, count - x);
}

void DecodeRow24Ssse3(const std::uint8_t* source, std::uint8_t* target, std::int32_t count,
                      const PixelTables& /*tables*/) {
    Bgr24ToRgb(source, target, count);
}

void SwapRedBlueSsse3(std::uint8_t* pixels, std::int32_t count) {
    Bgr24ToRgb(pixels, pixels, count);
}

// All four loads of a step come before its stores, which end before the next
// step's loads begin, and the tail reads each pixel before writing it: `target`
// may be `source` or lie before it.
__attribute__((target("ssse3"))) void DecodeRow32Ssse3(const std::uint8_t* source,
                                                       std::uint8_t* target, std::int32_t count,
                                                       const PixelTables& /*tables*/) {
    const __m128i mask = Mask(kBgrx32Mask);
    std::int32_t x = 0;
    for (; x + kStepPixels <= count; x += kStepPixels) {
        const std::uint8_t* from = source + static_cast<std::size_t>(x) * 4;
        std::uint8_t* to = target + static_cast<std::size_t>(x) * kRgbBytes;
        const __m128i a = _mm_shuffle_epi8(Load(from), mask);
        const __m128i b = _mm_shuffle_epi8(Load(from + kLane), mask);
        const __m128i c = _mm_shuffle_epi8(Load(from + 2 * kLane), mask);
        const __m128i d = _mm_shuffle_epi8(Load(from + 3 * kLane), mask);
        Store(to, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        Store(to + kLane, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        Store(to + 2 * kLane, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    source += static_cast<std::size_t>(x) * 4;
    target += static_cast<std::size_t>(x) * kRgbBytes;
    for (; x < count; ++x, source += 4, target += kRgbBytes) {
        const std::uint8_t blue = source[0];
        const std::uint8_t green = source[1];
        target[0] = source[2];
        target[1] = green;
        target[2] = blue;
    }
}

// Four palette entries, four bytes each, in one register.
__attribute__((target("ssse3"))) __m128i Entries(const PixelTables& tables,
                                                 const std::uint8_t* indices) {
    std::uint32_t entry[4];
    for (int i = 0; i < 4; ++i) {
        std::memcpy(&entry[i], tables.palette[indices[i]], 4);
    }
    return _mm_set_epi32(static_cast<int>(entry[3]), static_cast<int>(entry[2]),
                         static_cast<int>(entry[1]), static_cast<int>(entry[0]));
}

// Palette entries looked up one by one, then packed from four bytes to three
// and stored sixteen bytes at a time, as in DecodeRow32Ssse3.
__attribute__((target("ssse3"))) void DecodeRow8Ssse3(const std::uint8_t* source,
                                                      std::uint8_t* target, std::int32_t count,
                                                      const PixelTables& tables) {
    const __m128i mask = Mask(kRgbx32Mask);
    std::int32_t x = 0;
    for (; x + kStepPixels <= count; x += kStepPixels) {
        const std::uint8_t* from = source + x;
        std::uint8_t* to = target + static_cast<std::size_t>(x) * kRgbBytes;
        const __m128i a = _mm_shuffle_epi8(Entries(tables, from), mask);
        const __m128i b = _mm_shuffle_epi8(Entries(tables, from + 4), mask);
        const __m128i c = _mm_shuffle_epi8(Entries(tables, from + 8), mask);
        const __m128i d = _mm_shuffle_epi8(Entries(tables, from + 12), mask);
        Store(to, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        Store(to + kLane, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        Store(to + 2 * kLane, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    DecodeRow8(source + x, target + static_cast<std::size_t>(x) * kRgbBytes, count - x, tables);
}

} // namespace

bool Ssse3RowKernels(RowKernels& kernels) {
    if (!__builtin_cpu_supports("ssse3")) {
        return false;
    }
    kernels =
        RowKernels{DecodeRow24Ssse3, DecodeRow32Ssse3, DecodeRow8Ssse3, SwapRedBlueSsse3, nullptr};
    return true;
}

#else

bool Ssse3RowKernels(RowKernels& /*kernels*/) {
    return false;
}

#endif
