// Picture files on Windows: the C library's streams. The Windows program has no
// console, so nothing is written where a console would show it.
#include "picture_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Looks a path up by its file status before opening it, so that a directory, an empty file or one
// above kMaxFileBytes is refused without a stream ever being made. An accepted file is handed back
// as a FILE* handle together with ReadFile, and the caller ends its use with ClosePictureFile.
std::int64_t ReadFile(void* handle, std::uint8_t* into, std::size_t size, int& systemError) {
    std::FILE* stream = static_cast<std::FILE*>(handle);
    const std::size_t got = std::fread(into, 1, size, stream);
    // fread also gives 0 at the end of the file; ferror tells that from a failure. Bytes that
    // arrived before an error are still returned as a normal count.
    if (got == 0 && std::ferror(stream)) {
        systemError = EIO;
        return -1;
    }
    return static_cast<std::int64_t>(got);
}

bool Refuse(PictureFailure& failure, PictureError error, const char* what, std::int64_t value) {
    failure.error = error;
    failure.what = what;
    failure.value = value;
    return false;
}

} // namespace

bool OpenPictureFile(const char* fileName, PictureFile& file, PictureFailure& failure) {
    std::error_code error;
    const std::filesystem::path path(fileName);
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A status lookup that fails for whatever reason is reported as ENOENT, just like a missing
    // file.
    if (error || !std::filesystem::exists(status)) {
        return Refuse(failure, PictureError::Unreadable, nullptr, ENOENT);
    }
    if (!std::filesystem::is_regular_file(status)) {
        return Refuse(failure, PictureError::Unreadable, "not a regular file", 0);
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return Refuse(failure, PictureError::Unreadable, nullptr, EIO);
    }
    if (size == 0) {
        return Refuse(failure, PictureError::NotBmp, nullptr, 0);
    }
    if (size > kMaxFileBytes) {
        return Refuse(failure, PictureError::TooLarge, "bytes", static_cast<std::int64_t>(size));
    }
    std::FILE* stream = std::fopen(fileName, "rb");
    if (stream == nullptr) {
        // EIO stands in when errno is 0, so that the failure still carries an error number.
        return Refuse(failure, PictureError::Unreadable, nullptr, errno != 0 ? errno : EIO);
    }
    file.source.handle = stream;
    file.source.read = ReadFile;
    file.size = size;
    return true;
}

void ClosePictureFile(PictureFile& file) {
    std::fclose(static_cast<std::FILE*>(file.source.handle));
}

void WriteErrorLine(const char* /*line*/) {}
