// libFuzzer entry for the BMP decoder. Sums every pixel byte so that the
// decoded picture is really read and its allocation cannot be optimised away.
#include "picture_loader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Picture* picture = DecodePicture(data, size);
    if (picture == nullptr) {
        return 0;
    }
    if (picture->width <= 0 || picture->height <= 0) {
        std::abort(); // a picture handed out must have a size
    }
    const std::size_t rowBytes =
        (static_cast<std::size_t>(picture->width) * 3 + 3) & ~std::size_t{3};
    const std::size_t total = rowBytes * static_cast<std::size_t>(picture->height);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < total; ++i) {
        sum = sum * 31u + picture->pixels[i];
    }
    // Padding bytes are zero.
    for (std::int32_t row = 0; row < picture->height; ++row) {
        for (std::size_t i = static_cast<std::size_t>(picture->width) * 3; i < rowBytes; ++i) {
            if (picture->pixels[static_cast<std::size_t>(row) * rowBytes + i] != 0) {
                std::abort();
            }
        }
    }
    volatile std::uint32_t sink = sum;
    (void)sink;
    FreePicture(picture);
    return 0;
}
