// The picture library's contact with the operating system, one implementation
// per platform (posix/, windows/): opening and reading a picture file, and
// telling the user about a picture that failed.
#pragma once

#include "picture.h"
#include "picture_stream.h"

#include <cstdint>

// Larger files are refused unread: a 32-bit picture at the pixel cap plus
// generous room for headers and trailing data.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 28;

// An open picture file.
struct PictureFile {
    PictureSource source; // reads the file front to back
    std::uint64_t size;
};

// Opens `fileName` if it is a regular file of 1 to kMaxFileBytes bytes; never
// opens anything else, so no FIFO or device can block or stream without end.
// False, with `failure` filled, when it cannot.
bool OpenPictureFile(const char* fileName, PictureFile& file, PictureFailure& failure);

void ClosePictureFile(PictureFile& file);

// Writes `line` (one line, ending in a newline) where the user sees errors.
void WriteErrorLine(const char* line);
