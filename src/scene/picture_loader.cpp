// Our BMP picture loader.
#include "picture_loader.h"

#include <cstdlib>

Picture* LoadPicture(const char* /*fileName*/) {
    return nullptr;
} // to be written

Picture* DecodePicture(const unsigned char* /*data*/, std::size_t /*size*/) {
    return nullptr;
}

void FreePicture(Picture* picture) {
    if (picture != nullptr) {
        std::free(picture->pixels);
        std::free(picture);
    }
}
