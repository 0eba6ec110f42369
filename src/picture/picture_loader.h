// Our BMP picture loader: turns a BMP file into red-green-blue bytes laid out as
// OpenGL reads GL_RGB / GL_UNSIGNED_BYTE data under the default pixel store, and
// says why when it cannot.
#pragma once

#include <cstddef>
#include <cstdint>

// A decoded picture. pixels holds height rows of width pixels, three bytes per
// pixel (red, green, blue); the first row is the bottom row of the picture and
// every row starts on a 4-byte boundary.
struct Picture {
    std::int32_t width;
    std::int32_t height;
    unsigned char* pixels;
};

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

// Reads and decodes the regular file `fileName`. Returns null when the file is
// missing, unreadable or not a picture that we read, and then fills `failure`.
// The record and its pixels stay allocated; the caller may free them with
// FreePicture.
Picture* LoadPicture(const char* fileName, PictureFailure& failure);
Picture* LoadPicture(const char* fileName);

// Decodes a BMP file held in memory; null under the same rules as LoadPicture.
Picture* DecodePicture(const unsigned char* data, std::size_t size, PictureFailure& failure);
Picture* DecodePicture(const unsigned char* data, std::size_t size);

// Frees a picture of LoadPicture or DecodePicture; null is fine.
void FreePicture(Picture* picture);

// Writes the reason of `failure` in words, such as "No such file or directory"
// or "not a BMP picture this show can read (header size 20)", into `text`
// (always terminated, cut to fit).
void DescribePictureFailure(const PictureFailure& failure, char* text, std::size_t capacity);

// Tells the user that `fileName` could not be loaded and why, in one line on
// the standard error stream: "tembrolis: zil3.bmp: No such file or directory".
// The Windows program has no console and says nothing.
void ReportPictureFailure(const char* fileName, const PictureFailure& failure);
