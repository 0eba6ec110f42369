// Memory for pictures: the record and its pixel bytes, allocated and freed here.
#pragma once

#include "picture.h"

#include <cstddef>
#include <cstdint>

// Returns `size` bytes, not cleared, or null when there is no memory. Free with
// std::free. Large blocks are laid out so that the system can back them with
// huge pages, which makes touching them for the first time several times cheaper;
// where there are none, their pages are handed out at once, unless
// `handOutLater`: then the caller asks for them with HandOutPictureBytes as it
// goes (PictureBytesHandedOutLater says whether it needs to).
unsigned char* AllocatePictureBytes(std::size_t size, bool handOutLater = false);

// Whether the pages of a large block allocated to be handed out later must be
// asked for: huge pages are off.
bool PictureBytesHandedOutLater(std::size_t size);

// Hands out the pages of `size` bytes at `at`, in a block allocated to be
// handed out later, in one call rather than one fault each.
void HandOutPictureBytes(unsigned char* at, std::size_t size);

// A picture record with room for `pixelBytes` bytes of pixels (not cleared) and
// `slack` bytes more past them that a decoder may write on; null when there is
// no memory. Free with FreePicture. `handOutLater` as for AllocatePictureBytes.
Picture* AllocatePicture(std::int32_t width, std::int32_t height, std::size_t pixelBytes,
                         std::size_t slack, bool handOutLater = false);
