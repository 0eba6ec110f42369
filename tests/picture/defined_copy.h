// A copy of a BMP file for a reference decoder: the same pixels wherever the
// format defines them, and nothing left to the reader's discretion, so that a
// strict reference reads it and a lenient one cannot differ on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The copy, or why none can be made (the file is not one we know how to walk).
struct DefinedCopy {
    std::vector<std::uint8_t> file;
    std::string failure; // empty when `file` holds the copy
};

// Makes two changes and nothing else:
// - an uncompressed palette picture: every index past the palette (a pixel the
//   format gives no colour) becomes index 0;
// - a run-length picture whose end of bitmap comes before the last row: end of
//   line codes go in before it until the stream has passed the last row. They
//   set no pixel, and no pixel after the end of bitmap is set either way.
// The file and image size fields then count the longer stream. A file with
// neither is copied unchanged.
DefinedCopy MakeDefinedCopy(const std::vector<std::uint8_t>& file);
