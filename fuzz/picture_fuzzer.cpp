// libFuzzer entry for the BMP decoder. Reads the decoded picture (a checksum)
// so that it and its allocation cannot be optimised away.
#include "picture_loader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Picture* picture = DecodePicture(data, size);
    if (picture == nullptr) {
        return 0;
    }
    if (picture->width <= 0 || picture->height <= 0) {
        std::abort(); // a picture handed out must have a size
    }
    const std::size_t width = static_cast<std::size_t>(picture->width);
    const std::size_t rows = static_cast<std::size_t>(picture->height);
    const std::size_t rowBytes = (width * 3 + 3) & ~std::size_t{3};
    const std::size_t total = rowBytes * rows;
    // Every byte of pictures up to 4 MiB; of larger ones (only run-length
    // pictures, mostly unreached and so still untouched zero pages) the first
    // and the last 4 KiB. Touching all of 128 MiB would cut the rate of
    // executions several times over; reading both ends checks the bounds.
    std::uint32_t sum = 0;
    const auto add = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            sum = sum * 31u + picture->pixels[i];
        }
    };
    const std::size_t kWhole = std::size_t{4} << 20;
    const std::size_t kEnds = 4096;
    if (total <= kWhole) {
        add(0, total);
    } else {
        add(0, kEnds);
        add(total - kEnds, total);
    }
    // The padding of the first and the last row is zero.
    for (const std::size_t row : {std::size_t{0}, rows - 1}) {
        for (std::size_t i = width * 3; i < rowBytes; ++i) {
            if (picture->pixels[row * rowBytes + i] != 0) {
                std::abort();
            }
        }
    }
    volatile std::uint32_t sink = sum;
    (void)sink;
    FreePicture(picture);
    return 0;
}
