// libFuzzer entry for the BMP decoder. Decodes each input with the plain row
// kernels and with every SIMD set this processor runs, and once more read as a
// file is (through the loader's window, in short reads): all must agree on the
// result and on the reason of a refusal. Reads the decoded picture (a checksum) so that it and
// its allocation cannot be optimised away.
#include "bmp_decoder.h"
#include "bmp_kernel_choice.h"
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

// The input as a file: read at most `most` bytes at a time, so that reads end
// all over the picture.
struct InputFile {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    std::size_t most;
};

std::int64_t ReadInput(void* handle, std::uint8_t* into, std::size_t size, int& /*systemError*/) {
    InputFile& file = *static_cast<InputFile*>(handle);
    std::size_t count = file.size - file.at;
    count = count < size ? count : size;
    count = count < file.most ? count : file.most;
    std::memcpy(into, file.data + file.at, count);
    file.at += count;
    return static_cast<std::int64_t>(count);
}

// The loader's window on a file, as large as the loader's.
std::uint8_t fileWindow[std::size_t{256} << 10];

// `data` decoded as LoadPicture decodes a file of these bytes.
Picture* DecodeAsFile(const std::uint8_t* data, std::size_t size, PictureFailure& failure) {
    failure = PictureFailure{};
    InputFile file{data, size, 0, 1 + size % 4093};
    const PictureSource source{&file, ReadInput};
    PictureStream stream = FileStream(source, size, fileWindow, sizeof fileWindow);
    return DecodePictureStream(stream, failure);
}

bool SamePicture(const Picture* a, const Picture* b, std::uint32_t aSum) {
    if (a->width != b->width || a->height != b->height || Check(*b) != aSum) {
        return false;
    }
    // Pictures over 4 MiB (run-length ones: no input of 64 KiB holds more
    // uncompressed pixels) are compared by what Check reads of them.
    return TotalBytes(b) > kWhole || std::memcmp(a->pixels, b->pixels, TotalBytes(b)) == 0;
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
        if (fast != nullptr && !SamePicture(plain, fast, plainSum)) {
            std::abort(); // the two paths decode differently
        }
        FreePicture(fast);
    }
    // With the fastest kernels, the last chosen.
    PictureFailure fileFailure;
    Picture* read = DecodeAsFile(data, size, fileFailure);
    if ((read == nullptr) != (plain == nullptr) || fileFailure.error != plainFailure.error ||
        (read != nullptr && !SamePicture(plain, read, plainSum))) {
        std::abort(); // a file decodes differently from the same bytes in memory
    }
    FreePicture(read);
    FreePicture(plain);
    return 0;
}
