// The program's icon in the 16 colours every display shows: a 32-bit icon
// image brought down, pixel by pixel, to the nearest colour of the classic
// palette, with a 1-bit mask where the drawing is transparent.
#pragma once

#include "ico_file.h"
#include "rgb.h"

#include <array>
#include <cstdint>
#include <vector>

// The classic 16-colour palette, in the order Windows gives its colours.
constexpr std::array<Rgb, 16> kClassicPalette = {{{0, 0, 0},
                                                  {128, 0, 0},
                                                  {0, 128, 0},
                                                  {128, 128, 0},
                                                  {0, 0, 128},
                                                  {128, 0, 128},
                                                  {0, 128, 128},
                                                  {192, 192, 192},
                                                  {128, 128, 128},
                                                  {255, 0, 0},
                                                  {0, 255, 0},
                                                  {255, 255, 0},
                                                  {0, 0, 255},
                                                  {255, 0, 255},
                                                  {0, 255, 255},
                                                  {255, 255, 255}}};

// Pixels of at least this alpha are drawn; the desktop shows through the
// others (as icotool decides for images without an alpha channel).
constexpr std::uint8_t kOpaqueAlpha = 128;

// The palette index of the colour nearest to `colour` (the least sum of
// squared differences of red, green and blue); the lowest of equally near ones.
int NearestClassicColour(Rgb colour);

// The pixels, top row first, of an icon image stored as an uncompressed
// 32-bit bitmap of `side` x `side` pixels (blue, green, red, alpha; its
// height counting the mask too). False when `bitmap` is not one.
bool DecodeIconImage32(const std::vector<std::uint8_t>& bitmap, int side,
                       std::vector<IconPixel>& pixels);

// The 16-colour image of `side` x `side` pixels given top row first: bitmap
// header, the 16 palette entries, the 4-bit colour rows and the 1-bit mask
// rows (1 where transparent), both bottom row first and padded to 4 bytes.
// Transparent pixels are colour 0, black, which leaves the desktop as it is.
IcoImage EncodeSixteenColourImage(int side, const std::vector<IconPixel>& pixels);
