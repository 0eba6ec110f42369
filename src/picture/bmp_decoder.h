// The BMP decoder proper, over a stream of the file's bytes: what DecodePicture
// runs over memory and LoadPicture over a file.
#pragma once

#include "picture_loader.h"
#include "picture_stream.h"

// Decodes the BMP file that `stream` reads, from its first byte on. Null, with
// `failure` filled, when it is not a picture that we read.
Picture* DecodePictureStream(PictureStream& stream, PictureFailure& failure);
