// A copy of a BMP file for a reference decoder: the same pixels wherever the
// file gives them, and every other pixel given too, so that nothing is left
// to the reader's discretion and a reader that refuses the copy is at fault.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The copy, or why none can be made (the file is not one we know how to walk).
struct DefinedCopy {
    std::vector<std::uint8_t> file;
    std::string failure; // empty when `file` holds the copy
};

// Changes only pixels the format leaves without a colour, to index 0:
// - an uncompressed palette picture: every index past the palette;
// - a run-length picture: the pixels that an end of line, a delta or an end of
//   bitmap before the last row skips get runs of their own in place of the
//   skip. Every run and literal of the file is copied as it stands, so the
//   reference decodes the file's own commands for every pixel they give.
// The file and image size fields then count the new stream. A file that leaves
// no pixel open comes back unchanged.
DefinedCopy MakeDefinedCopy(const std::vector<std::uint8_t>& file);
