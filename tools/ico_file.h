// The Windows .ico container: a directory of images, each with the bytes it
// is stored as (a device-independent bitmap with its mask, or a PNG file),
// read from and written to whole files.
#pragma once

#include <cstdint>
#include <vector>

// One image of the directory as it stands in the file. A side of 0 stands
// for 256 pixels.
struct IcoImage {
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint8_t colourCount = 0; // palette entries, 0 for 256 or more
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::vector<std::uint8_t> bytes;
};

// The images of an icon file, in the directory's order; false, with `images`
// left empty, when `file` is no icon file or an image lies outside it.
bool ReadIco(const std::vector<std::uint8_t>& file, std::vector<IcoImage>& images);

// The whole icon file: directory, then the images' bytes in the same order.
std::vector<std::uint8_t> EncodeIco(const std::vector<IcoImage>& images);
