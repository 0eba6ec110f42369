// Memory for pictures. A 4096 x 4096 picture is 48 MiB of pixels; with 4 KiB
// pages the kernel takes over 12,000 page faults to hand them out, which costs
// more than decoding them. On Linux, large blocks are therefore aligned to 2 MiB
// and marked for transparent huge pages; where those are off (for the system
// or for this process), the block's pages are handed out in one call instead
// of one fault each.
#include "picture_memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this the page faults are cheap anyway.
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

// Linux 5.14 and later; older kernels refuse it, and the pages fault in as before.
#if !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23
#endif

// Whether the system gives no transparent huge pages at all ("[never]"), read once.
struct HugePageSetting {
    bool known;
    bool never;
};

HugePageSetting hugePageSetting;

bool HugePagesOff() {
    if (!hugePageSetting.known) {
        hugePageSetting.known = true;
        char text[128] = {0};
        if (FILE* file = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re")) {
            hugePageSetting.never =
                fgets(text, sizeof text, file) != nullptr && strstr(text, "[never]") != nullptr;
            fclose(file);
        }
    }
    // 1: off for this process, even where asked for (not only where not asked for).
    return hugePageSetting.never || prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) == 1;
}

} // namespace
#endif

unsigned char* AllocatePictureBytes(std::size_t size, bool handOutLater) {
#if defined(__linux__)
    if (size >= kLargeBlock) {
        // posix_memalign, not aligned_alloc: the size need not be a multiple
        // of the alignment.
        void* block = nullptr;
        if (posix_memalign(&block, kHugePage, size) == 0) {
            // Only whole huge pages: the tail keeps small pages, so no more
            // memory is taken than was asked for.
            madvise(block, size / kHugePage * kHugePage, MADV_HUGEPAGE);
            if (!handOutLater && HugePagesOff()) {
                // A third cheaper than the faults; huge pages, where there are
                // some, are cheaper still when each is faulted in just before
                // it is written, while it stays in the cache.
                madvise(block, size, MADV_POPULATE_WRITE);
            }
            return static_cast<unsigned char*>(block);
        }
    }
#else
    (void)handOutLater;
#endif
    return static_cast<unsigned char*>(std::malloc(size));
}

bool PictureBytesHandedOutLater(std::size_t size) {
#if defined(__linux__)
    return size >= kLargeBlock && HugePagesOff();
#else
    (void)size;
    return false;
#endif
}

void HandOutPictureBytes(unsigned char* at, std::size_t size) {
#if defined(__linux__)
    // From the start of the page that holds `at`: still within the block's mapping.
    const std::uintptr_t pageMask = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)) - 1;
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(at) & pageMask;
    madvise(at - offset, size + offset, MADV_POPULATE_WRITE);
#else
    (void)at;
    (void)size;
#endif
}

Picture* AllocatePicture(std::int32_t width, std::int32_t height, std::size_t pixelBytes,
                         std::size_t slack, bool handOutLater) {
    Picture* picture = static_cast<Picture*>(std::malloc(sizeof(Picture)));
    unsigned char* pixels = AllocatePictureBytes(pixelBytes + slack, handOutLater);
    if (picture == nullptr || pixels == nullptr) {
        std::free(picture);
        std::free(pixels);
        return nullptr;
    }
    picture->width = width;
    picture->height = height;
    picture->pixels = pixels;
    return picture;
}

void FreePicture(Picture* picture) {
    if (picture != nullptr) {
        std::free(picture->pixels);
        std::free(picture);
    }
}
