// Memory for picture bytes. A 4096 x 4096 picture is 48 MiB of pixels; with
// 4 KiB pages the kernel takes over 12,000 page faults to hand them out, which
// costs more than decoding them. On Linux, large blocks are therefore aligned
// to 2 MiB and marked for transparent huge pages.
#include "picture_memory.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <stdlib.h>
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this the page faults are cheap anyway.
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

} // namespace

unsigned char* AllocatePictureBytes(std::size_t size, bool zeroed) {
#if defined(__linux__)
    if (size >= kLargeBlock) {
        // posix_memalign, not aligned_alloc: the size need not be a multiple
        // of the alignment.
        void* block = nullptr;
        if (posix_memalign(&block, kHugePage, size) == 0) {
            // Only whole huge pages: the tail keeps small pages, so no more
            // memory is taken than was asked for.
            madvise(block, size / kHugePage * kHugePage, MADV_HUGEPAGE);
            if (zeroed) {
                std::memset(block, 0, size);
            }
            return static_cast<unsigned char*>(block);
        }
    }
#endif
    return static_cast<unsigned char*>(zeroed ? std::calloc(size, 1) : std::malloc(size));
}
