// LoadPicture and DecodePicture: the decoder over a file read in bounded
// pieces, or over memory; and the words for a failure.
#include "picture_loader.h"

#include "bmp_decoder.h"
#include "picture_file.h"
#include "picture_memory.h"
#include "program_name.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The window on a file: the decoder's largest request (a 64 KiB span of pixel
// data) several times over, so that each read is large.
constexpr std::size_t kWindowBytes = std::size_t{256} << 10;
// RefillStream returns false for a count above the window's capacity, just as it does at the end
// of a file, so with a smaller window a sound file could fail to load.
static_assert(kWindowBytes >= kLargestRequestBytes,
              "the window on a file must hold the decoder's largest request");

} // namespace

// Once the file is open, both outcomes run down to the free and the close at the bottom; a return
// added in between would leak the window and the open file.
Picture* LoadPicture(const char* fileName, PictureFailure& failure) {
    // Clears what an earlier call left in a record the caller uses again.
    failure = PictureFailure{};
    if (fileName == nullptr) {
        failure.error = PictureError::Unreadable;
        // With this number DescribePictureFailure words a null name like a missing file.
        failure.value = ENOENT;
        return nullptr;
    }
    PictureFile file;
    if (!OpenPictureFile(fileName, file, failure)) {
        return nullptr;
    }
    std::uint8_t* window = static_cast<std::uint8_t*>(std::malloc(kWindowBytes));
    Picture* picture = nullptr;
    if (window == nullptr) {
        failure.error = PictureError::NoMemory;
        failure.what = "bytes";
        failure.value = static_cast<std::int64_t>(kWindowBytes);
    } else {
        // The stream keeps pointers to `file.source` and `window` and copies neither, so both must
        // outlive the decoding.
        PictureStream stream = FileStream(file.source, file.size, window, kWindowBytes);
        picture = DecodePictureStream(stream, failure);
    }
    std::free(window);
    ClosePictureFile(file);
    return picture;
}

Picture* LoadPicture(const char* fileName) {
    PictureFailure failure;
    return LoadPicture(fileName, failure);
}

Picture* DecodePicture(const unsigned char* data, std::size_t size, PictureFailure& failure) {
    failure = PictureFailure{};
    // Only a null pointer is turned away here; a size of 0 with a valid pointer goes on to the
    // decoder as an empty stream.
    if (data == nullptr) {
        failure.error = PictureError::NotBmp;
        return nullptr;
    }
    PictureStream stream = MemoryStream(data, size);
    return DecodePictureStream(stream, failure);
}

Picture* DecodePicture(const unsigned char* data, std::size_t size) {
    PictureFailure failure;
    return DecodePicture(data, size, failure);
}

void DescribePictureFailure(const PictureFailure& failure, char* text, std::size_t capacity) {
    // A failure that names no part still reads as a sentence: Truncated becomes "cut short before
    // the end of its file".
    const char* what = failure.what != nullptr ? failure.what : "file";
    const long long value = failure.value;
    // There is no default, so a new PictureError needs its own case; without one `text` stays
    // unwritten and ReportPictureFailure would print an uninitialised buffer.
    switch (failure.error) {
    case PictureError::None:
        std::snprintf(text, capacity, "loaded");
        break;
    case PictureError::Unreadable:
        // A value of 0 means there is no system error number, so `what` gives the reason instead.
        std::snprintf(text, capacity, "%s",
                      failure.value != 0 ? std::strerror(static_cast<int>(failure.value)) : what);
        break;
    case PictureError::NotBmp:
        std::snprintf(text, capacity, "not a BMP picture");
        break;
    case PictureError::BadHeader:
        std::snprintf(text, capacity, "a damaged BMP picture (%s %lld)", what, value);
        break;
    case PictureError::Unsupported:
        std::snprintf(text, capacity, "not a BMP picture this show can read (%s %lld)", what,
                      value);
        break;
    case PictureError::Truncated:
        std::snprintf(text, capacity, "cut short before the end of its %s", what);
        break;
    case PictureError::TooLarge:
        std::snprintf(text, capacity, "too large to show (%lld %s)", value, what);
        break;
    case PictureError::BadRle:
        std::snprintf(text, capacity, "its %s ends before the picture does", what);
        break;
    case PictureError::NoMemory:
        // The value comes first because it is an amount: a window that cannot be allocated gives
        // "not enough memory for its 262144 bytes".
        std::snprintf(text, capacity, "not enough memory for its %lld %s", value, what);
        break;
    }
}

void ReportPictureFailure(const char* fileName, const PictureFailure& failure) {
    char reason[160];
    DescribePictureFailure(failure, reason, sizeof reason);
    char line[512];
    std::snprintf(line, sizeof line, TEMBROLIS_PROGRAM_NAME ": %s: %s\n", fileName, reason);
    WriteErrorLine(line);
}
