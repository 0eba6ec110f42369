// A picture as our loader hands it out and frees it, and the reasons it gives
// when it cannot load one: what the picture library's files and its users share.
#pragma once

#include <cstdint>

// A decoded picture. pixels holds height rows of width pixels, three bytes per
// pixel (red, green, blue); the first row is the bottom row of the picture and
// every row starts on a 4-byte boundary.
struct Picture {
    std::int32_t width;
    std::int32_t height;
    unsigned char* pixels;
};

// Frees a picture of LoadPicture or DecodePicture; null is fine.
void FreePicture(Picture* picture);

// Why a picture was not loaded.
enum class PictureError {
    None,
    Unreadable,  // the file cannot be opened or read, or is no regular file
    NotBmp,      // no BMP signature
    BadHeader,   // a header field no valid BMP file has
    Unsupported, // a valid BMP file in a version, depth or compression we do not read
    Truncated,   // the file ends before the part named in `what`
    TooLarge,    // more pixels (or a larger file) than we decode
    BadRle,      // run-length data that ends before the picture does
    NoMemory,    // the pixels do not fit in memory
};

// A failure in full: the reason, and what it is about.
struct PictureFailure {
    PictureError error = PictureError::None;
    const char* what = nullptr; // the field or part at fault ("planes", "pixels"), or null
    std::int64_t value = 0;     // that field's value; for Unreadable the system's error number
};
