// Large BMP pictures for the decoding bench, in the kinds the show's loader
// reads most: 24 and 32 bits per pixel, 8 bits with a palette, and 8 bits
// run-length encoded, both as a regular pattern and as a realistic picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Rle8 holds a fixed pattern; Rle8Realistic random literal stretches of 3 to 40
// pixels between runs of geometric length (mean 8), from a fixed seed.
enum class PictureKind { Rgb24, Rgb32, Indexed8, Rle8, Rle8Realistic };

// Short name of a kind, as used in file names and the table ("24", "32", ...,
// "rle8", "rle8real").
const char* KindName(PictureKind kind);

// The whole BMP file of a width x height picture of `kind`. The content is a
// fixed pattern with runs of one to seven equal pixels, so RLE8 holds both runs
// and literal stretches.
std::vector<std::uint8_t> EncodeBenchPicture(PictureKind kind, int width, int height);

// Writes EncodeBenchPicture's bytes to `path`; false when it cannot.
bool WriteBenchPicture(const std::string& path, PictureKind kind, int width, int height);
