// Our BMP picture loader: turns a BMP file into red-green-blue bytes laid out as
// OpenGL reads GL_RGB / GL_UNSIGNED_BYTE data under the default pixel store, and
// says why when it cannot.
#pragma once

#include "picture.h"

#include <cstddef>

// Reads and decodes the regular file `fileName`. Returns null when the file is
// missing, unreadable or not a picture that we read, and then fills `failure`.
// The record and its pixels stay allocated; the caller may free them with
// FreePicture.
Picture* LoadPicture(const char* fileName, PictureFailure& failure);
Picture* LoadPicture(const char* fileName);

// Decodes a BMP file held in memory; null under the same rules as LoadPicture.
Picture* DecodePicture(const unsigned char* data, std::size_t size, PictureFailure& failure);
Picture* DecodePicture(const unsigned char* data, std::size_t size);

// Writes the reason of `failure` in words, such as "No such file or directory"
// or "not a BMP picture this show can read (header size 20)", into `text`
// (always terminated, cut to fit).
void DescribePictureFailure(const PictureFailure& failure, char* text, std::size_t capacity);

// Tells the user that `fileName` could not be loaded and why, in one line on
// the standard error stream: "tembrolis: zil3.bmp: No such file or directory".
// The Windows program has no console and says nothing.
void ReportPictureFailure(const char* fileName, const PictureFailure& failure);
