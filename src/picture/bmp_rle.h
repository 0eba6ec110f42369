// The run-length decoder for RLE8 and RLE4 pixel data (bmp_rle.cpp).
#pragma once

#include "bmp_rows.h"
#include "picture_stream.h"

#include <cstddef>
#include <cstdint>

// Decodes RLE8 (fourBit false) or RLE4 run-length data from `stream` into
// `pixels`, a bottom-up picture of `height` rows `rowBytes` long followed by
// kRunLengthSlack bytes of room. Every byte of the rows is written: pixels the
// runs never reach are black, and the row padding is zero; runs past a row's
// end are cut off. False when the data ends
// before the end-of-bitmap mark while rows are still ahead (or cannot be read).
bool DecodeRunLengths(PictureStream& stream, bool fourBit, const PixelTables& tables,
                      std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                      std::size_t rowBytes);
