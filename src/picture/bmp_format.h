// The layout of a BMP file as the decoder reads it: the sizes of its headers, the
// offsets of their fields and the codes of its compression methods. Offsets named
// kFile... count from the start of the file; kInfo... and kCore... from the start
// of the info header, which follows the 14-byte file header.
#pragma once

#include <cstddef>
#include <cstdint>

// File header: "BM", file size, two reserved words, offset of the pixel data.
constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kFileMagic = 0;    // 'B', 'M'
constexpr std::size_t kFileOffBits = 10; // 32 bits: where the pixel data starts
// The info header begins with its own size, which tells its version.
constexpr std::size_t kFileInfoHeader = kFileHeaderBytes;
constexpr std::size_t kInfoSizeBytes = 4;

// Info header sizes, one per version.
constexpr std::uint32_t kCoreHeaderBytes = 12;     // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr std::uint32_t kOs2ShortHeaderBytes = 16; // OS/2 2.x, shortened after the bit count
constexpr std::uint32_t kInfoHeaderBytes = 40;     // Windows 3.x
constexpr std::uint32_t kRgbMasksHeaderBytes = 52; // with colour masks
constexpr std::uint32_t kRgbaMasksHeaderBytes = 56; // with colour and alpha masks
constexpr std::uint32_t kOs2HeaderBytes = 64;       // OS/2 2.x
constexpr std::uint32_t kV4HeaderBytes = 108;
constexpr std::uint32_t kV5HeaderBytes = 124;
constexpr std::uint32_t kLargestHeaderBytes = kV5HeaderBytes;

// Fields of the 12-byte core header: 16-bit width and height.
constexpr std::size_t kCoreWidth = 4;
constexpr std::size_t kCoreHeight = 6;
constexpr std::size_t kCorePlanes = 8;
constexpr std::size_t kCoreBitCount = 10;

// Fields of every longer header (the 16-byte one stops after the bit count):
// 32-bit signed width and height; a negative height means top row first.
constexpr std::size_t kInfoWidth = 4;
constexpr std::size_t kInfoHeight = 8;
constexpr std::size_t kInfoPlanes = 12;
constexpr std::size_t kInfoBitCount = 14;
constexpr std::size_t kInfoCompression = 16; // headers of 40 bytes and more
constexpr std::size_t kInfoColorsUsed = 32;  // headers of 40 bytes and more
// The red, green and blue masks: inside the headers of 52 bytes and more, and
// right after a 40-byte header when the compression is kBitFields. The same place.
constexpr std::size_t kInfoMasks = kInfoHeaderBytes;
constexpr std::size_t kMaskBytes = 3 * 4;

// Palette entries: blue, green, red, and for headers other than the core one a
// fourth, unused byte.
constexpr std::size_t kCorePaletteEntryBytes = 3;
constexpr std::size_t kPaletteEntryBytes = 4;
constexpr std::size_t kLargestPaletteEntries = 256;

// Compression methods.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3; // Huffman 1D in OS/2 2.x headers: not read
constexpr std::uint32_t kJpeg = 4;      // RLE24 in OS/2 2.x headers: not read
constexpr std::uint32_t kPng = 5;
constexpr std::uint32_t kAlphaBitFields = 6;

// Pixel rows in the file start on 4-byte boundaries.
constexpr std::size_t kRowAlignment = 4;

// Everything before the pixel data that the decoder may read: both headers,
// the masks after a 40-byte header and the largest palette.
constexpr std::size_t kLargestHeadBytes = kFileHeaderBytes + kLargestHeaderBytes + kMaskBytes +
                                          kLargestPaletteEntries * kPaletteEntryBytes;

// Run-length data: pairs of bytes. A count above zero is a run of the second
// byte; a count of zero escapes to the second byte's meaning, where values
// above kRleDelta start a literal stretch of that many pixels, padded to 16 bits.
constexpr unsigned kRleEscape = 0;
constexpr unsigned kRleEndOfLine = 0;
constexpr unsigned kRleEndOfBitmap = 1;
constexpr unsigned kRleDelta = 2; // followed by two bytes: columns right, rows up
