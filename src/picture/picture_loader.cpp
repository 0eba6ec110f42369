// LoadPicture and FreePicture: reads a regular file, bounded, and hands the
// bytes to DecodePicture.
#include "picture_loader.h"
#include "picture_memory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Larger files are refused unread: a 32-bit picture at the pixel cap plus
// generous room for headers and trailing data.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 28;

} // namespace

Picture* LoadPicture(const char* fileName) {
    if (fileName == nullptr) {
        return nullptr;
    }
    // Only regular files: a directory, FIFO or device is never opened, so
    // nothing can block or stream without end.
    std::error_code error;
    const std::filesystem::path path(fileName);
    if (!std::filesystem::is_regular_file(path, error) || error) {
        return nullptr;
    }
    const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
    if (error || fileSize == 0 || fileSize > kMaxFileBytes) {
        return nullptr;
    }
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    const std::size_t size = static_cast<std::size_t>(fileSize);
    unsigned char* data = AllocatePictureBytes(size, false);
    const std::size_t got = data != nullptr ? std::fread(data, 1, size, file) : 0;
    std::fclose(file);
    Picture* picture = got == size ? DecodePicture(data, size) : nullptr;
    std::free(data);
    return picture;
}

void FreePicture(Picture* picture) {
    if (picture != nullptr) {
        std::free(picture->pixels);
        std::free(picture);
    }
}
