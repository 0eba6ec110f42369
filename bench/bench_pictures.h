// Large BMP pictures for the decoding bench, in the four kinds the show's
// loader reads most: 24 and 32 bits per pixel, 8 bits with a palette, and 8
// bits run-length encoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PictureKind { Rgb24, Rgb32, Indexed8, Rle8 };

// Short name of a kind, as used in file names and the table ("24", "32", ...).
const char* KindName(PictureKind kind);

// The whole BMP file of a width x height picture of `kind`. The content is a
// fixed pattern with runs of one to seven equal pixels, so RLE8 holds both runs
// and literal stretches.
std::vector<std::uint8_t> EncodeBenchPicture(PictureKind kind, int width, int height);

// Writes EncodeBenchPicture's bytes to `path`; false when it cannot.
bool WriteBenchPicture(const std::string& path, PictureKind kind, int width, int height);
