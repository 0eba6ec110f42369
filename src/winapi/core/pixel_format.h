// What every layer's pixel formats share: each window has one pixel format,
// and a descriptor it can meet asks for RGBA drawn to a window with OpenGL.
#pragma once

#include "win_api.h"

const int kOnlyPixelFormat = 1;

bool PixelFormatMeetable(const PIXELFORMATDESCRIPTOR* descriptor);
