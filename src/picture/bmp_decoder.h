// The BMP decoder proper, over a stream of the file's bytes: what DecodePicture
// runs over memory and LoadPicture over a file.
#pragma once

#include "bmp_format.h"
#include "picture.h"
#include "picture_stream.h"

#include <cstddef>
#include <cstdint>

// Largest picture decoded, in pixels: 2^25, twice 4096 x 4096. The biggest
// allocation this allows is a one-pixel-wide column, 4 bytes per row: 128 MiB.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 25;

// Bits of pixel data per row decoder call (64 KiB). A row longer than that is
// decoded in spans of kSpanBits / bitCount pixels, a multiple of 8 for depths
// below 8 bits, so that every span starts on a whole byte.
constexpr std::int64_t kSpanBits = std::int64_t{64} << 13;

// The most bytes the decoder asks a stream's window to hold at once: a span of
// pixel data, or the head of the file (a run-length literal asks for at most
// 256). A stream over a file needs a window at least this large.
constexpr std::size_t kSpanBytes = static_cast<std::size_t>(kSpanBits / 8);
constexpr std::size_t kLargestRequestBytes =
    kSpanBytes > kLargestHeadBytes ? kSpanBytes : kLargestHeadBytes;

// Decodes the BMP file that `stream` reads, from its first byte on. Null, with
// `failure` filled, when it is not a picture that we read.
Picture* DecodePictureStream(PictureStream& stream, PictureFailure& failure);
