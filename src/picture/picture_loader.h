// Our BMP picture loader: turns a BMP file into red-green-blue bytes laid out as
// OpenGL reads GL_RGB / GL_UNSIGNED_BYTE data under the default pixel store.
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

// Reads and decodes the regular file `fileName`. Returns null when the file is
// missing, unreadable or not a picture that we read. The record and its pixels
// stay allocated; the caller may free them with FreePicture.
Picture* LoadPicture(const char* fileName);

// Decodes a BMP file held in memory; null under the same rules as LoadPicture.
Picture* DecodePicture(const unsigned char* data, std::size_t size);

void FreePicture(Picture* picture);
