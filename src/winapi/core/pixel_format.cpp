// Whether a pixel format descriptor asks for what the layers can give.
#include "pixel_format.h"

bool PixelFormatMeetable(const PIXELFORMATDESCRIPTOR* descriptor) {
    const DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    return descriptor != nullptr && descriptor->iPixelType == PFD_TYPE_RGBA &&
           (descriptor->dwFlags & needed) == needed;
}
