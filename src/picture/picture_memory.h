// Memory for picture bytes: the file's bytes while they are decoded and the
// decoded pixels that the loader hands over.
#pragma once

#include <cstddef>

// Returns `size` bytes (all zero when `zeroed`), or null when there is no
// memory. Free with std::free. Large blocks are laid out so that the system can
// back them with huge pages, which makes touching them for the first time
// several times cheaper.
unsigned char* AllocatePictureBytes(std::size_t size, bool zeroed);
