// Memory for pictures: the record and its pixel bytes, allocated and freed here.
#pragma once

#include "picture_loader.h"

#include <cstddef>

// Returns `size` bytes, not cleared, or null when there is no memory. Free with
// std::free. Large blocks are laid out so that the system can back them with
// huge pages, which makes touching them for the first time several times cheaper.
unsigned char* AllocatePictureBytes(std::size_t size);

// A picture record with room for `pixelBytes` bytes of pixels (not cleared) and
// `slack` bytes more past them that a decoder may write on; null when there is
// no memory. Free with FreePicture.
Picture* AllocatePicture(std::int32_t width, std::int32_t height, std::size_t pixelBytes,
                         std::size_t slack);
