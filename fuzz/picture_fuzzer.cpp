// libFuzzer entry for the BMP decoder. Decodes each input with the plain row
// kernels and with every SIMD set this processor runs: all must agree on the
// result and on the reason of a refusal. Reads the decoded picture (a checksum) so that it and
// its allocation cannot be optimised away.
#include "bmp_decoder_private.h"
#include "picture_loader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr std::size_t kWhole = std::size_t{4} << 20;
constexpr std::size_t kEnds = 4096;

std::size_t RowBytes(const Picture& picture) {
    return (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t{3};
}

// Checks a picture handed out and sums what it reads of it.
std::uint32_t Check(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) {
        std::abort(); // a picture handed out must have a size
    }
    const std::size_t width = static_cast<std::size_t>(picture.width);
    const std::size_t rows = static_cast<std::size_t>(picture.height);
    const std::size_t rowBytes = RowBytes(picture);
    const std::size_t total = rowBytes * rows;
    // Every byte of pictures up to 4 MiB; of larger ones (only run-length
    // pictures can be that large for a small input) the first and the last
    // 4 KiB. Touching all of 128 MiB would cut the rate of executions several
    // times over; reading both ends checks the bounds.
    std::uint32_t sum = 0;
    const auto add = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            sum = sum * 31u + picture.pixels[i];
        }
    };
    if (total <= kWhole) {
        add(0, total);
    } else {
        add(0, kEnds);
        add(total - kEnds, total);
    }
    // The padding of the first and the last row is zero.
    for (const std::size_t row : {std::size_t{0}, rows - 1}) {
        for (std::size_t i = width * 3; i < rowBytes; ++i) {
            if (picture.pixels[row * rowBytes + i] != 0) {
                std::abort();
            }
        }
    }
    return sum;
}

std::size_t TotalBytes(const Picture* picture) {
    return picture != nullptr ? RowBytes(*picture) * static_cast<std::size_t>(picture->height) : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PictureFailure plainFailure;
    UseRowPath(RowPath::Plain);
    Picture* plain = DecodePicture(data, size, plainFailure);
    const std::uint32_t plainSum = plain != nullptr ? Check(*plain) : 0;
    for (const RowPath path : {RowPath::Ssse3, RowPath::Avx512}) {
        if (!UseRowPath(path)) {
            continue;
        }
        PictureFailure fastFailure;
        Picture* fast = DecodePicture(data, size, fastFailure);
        if ((fast == nullptr) != (plain == nullptr) || fastFailure.error != plainFailure.error) {
            std::abort(); // the two paths disagree on whether or why
        }
        if (fast != nullptr) {
            // Pictures over 4 MiB (run-length ones: no input of 64 KiB holds more
            // uncompressed pixels) are compared by what Check reads of them.
            const bool whole = TotalBytes(fast) <= kWhole;
            if (plain->width != fast->width || plain->height != fast->height ||
                Check(*fast) != plainSum ||
                (whole && std::memcmp(plain->pixels, fast->pixels, TotalBytes(fast)) != 0)) {
                std::abort(); // the two paths decode differently
            }
        }
        FreePicture(fast);
    }
    FreePicture(plain);
    return 0;
}
