// gluBuild2DMipmaps, which Emscripten's GLU lacks, done as GLU does it: the
// picture is scaled to the nearest powers of two (no larger than the largest
// texture), each output pixel the average of the input area it covers; then
// each level is uploaded and halved into the next, every 2 x 2 block averaged
// (a pair once one side is 1), down to 1 x 1. Only unsigned bytes are read.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>
#include <vector>

namespace {

// The power of two nearest to `value` (>= 1): the next one up only when the
// bit below the top one is set, so 96 gives 128 and 80 gives 64.
GLint NearestPower(GLint value) {
    GLint power = 1;
    for (;;) {
        if (value == 1) {
            return power;
        }
        if (value == 3) {
            return power * 4;
        }
        value >>= 1;
        power *= 2;
    }
}

int ComponentsOf(GLenum format) {
    switch (format) {
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    case GL_LUMINANCE:
    case GL_ALPHA:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    default:
        return 0;
    }
}

// A picture of `components` bytes per pixel in rows padded to `alignment`.
struct Image {
    int width;
    int height;
    int components;
    int alignment;
    std::vector<GLubyte> bytes;

    std::size_t RowBytes() const {
        const std::size_t tight = static_cast<std::size_t>(width) * components;
        return (tight + alignment - 1) / alignment * alignment;
    }
    GLubyte* At(int x, int y) {
        return bytes.data() + static_cast<std::size_t>(y) * RowBytes() +
               static_cast<std::size_t>(x) * components;
    }
    const GLubyte* At(int x, int y) const {
        return bytes.data() + static_cast<std::size_t>(y) * RowBytes() +
               static_cast<std::size_t>(x) * components;
    }
};

Image Blank(int width, int height, int components, int alignment) {
    Image image{width, height, components, alignment, {}};
    image.bytes.assign(image.RowBytes() * static_cast<std::size_t>(height), 0);
    return image;
}

// Area-averaging scale: each output pixel covers width/newWidth by
// height/newHeight input pixels, partly covered ones counting by their share.
Image Scale(const Image& in, int newWidth, int newHeight) {
    Image out = Blank(newWidth, newHeight, in.components, in.alignment);
    const double xStep = static_cast<double>(in.width) / newWidth;
    const double yStep = static_cast<double>(in.height) / newHeight;
    for (int y = 0; y < newHeight; ++y) {
        const double top = y * yStep;
        const double bottom = top + yStep;
        for (int x = 0; x < newWidth; ++x) {
            const double left = x * xStep;
            const double right = left + xStep;
            double sums[4] = {0.0, 0.0, 0.0, 0.0};
            for (int row = static_cast<int>(top); row < in.height && row < bottom; ++row) {
                const double rowShare =
                    (row + 1 < bottom ? row + 1 : bottom) - (row > top ? row : top);
                for (int column = static_cast<int>(left); column < in.width && column < right;
                     ++column) {
                    const double share = rowShare * ((column + 1 < right ? column + 1 : right) -
                                                     (column > left ? column : left));
                    const GLubyte* pixel = in.At(column, row);
                    for (int c = 0; c < in.components; ++c) {
                        sums[c] += share * pixel[c];
                    }
                }
            }
            GLubyte* pixel = out.At(x, y);
            for (int c = 0; c < in.components; ++c) {
                pixel[c] = static_cast<GLubyte>(sums[c] / (xStep * yStep) + 0.5);
            }
        }
    }
    return out;
}

// The next level: 2 x 2 blocks averaged with rounding; pairs (rounded down)
// once one side is 1.
Image Halve(const Image& in) {
    const int width = in.width > 1 ? in.width / 2 : 1;
    const int height = in.height > 1 ? in.height / 2 : 1;
    Image out = Blank(width, height, in.components, in.alignment);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            GLubyte* pixel = out.At(x, y);
            for (int c = 0; c < in.components; ++c) {
                if (in.width > 1 && in.height > 1) {
                    const int sum = in.At(2 * x, 2 * y)[c] + in.At(2 * x + 1, 2 * y)[c] +
                                    in.At(2 * x, 2 * y + 1)[c] + in.At(2 * x + 1, 2 * y + 1)[c];
                    pixel[c] = static_cast<GLubyte>((sum + 2) / 4);
                } else if (in.width > 1) {
                    pixel[c] =
                        static_cast<GLubyte>((in.At(2 * x, 0)[c] + in.At(2 * x + 1, 0)[c]) / 2);
                } else {
                    pixel[c] =
                        static_cast<GLubyte>((in.At(0, 2 * y)[c] + in.At(0, 2 * y + 1)[c]) / 2);
                }
            }
        }
    }
    return out;
}

} // namespace

GLint GLAPIENTRY gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width,
                                   GLsizei height, GLenum format, GLenum type, const void* data) {
    if (width < 1 || height < 1) {
        return GLU_INVALID_VALUE;
    }
    const int components = ComponentsOf(format);
    if (components == 0 || type != GL_UNSIGNED_BYTE || data == nullptr) {
        return GLU_INVALID_ENUM;
    }
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    Image level = Blank(width, height, components, alignment > 0 ? alignment : 4);
    const GLubyte* source = static_cast<const GLubyte*>(data);
    level.bytes.assign(source, source + level.bytes.size());

    GLint newWidth = NearestPower(width);
    GLint newHeight = NearestPower(height);
    if (largest > 0) {
        newWidth = newWidth < largest ? newWidth : largest;
        newHeight = newHeight < largest ? newHeight : largest;
    }
    if (newWidth != width || newHeight != height) {
        level = Scale(level, newWidth, newHeight);
    }
    for (GLint number = 0;; ++number) {
        glTexImage2D(target, number, internalFormat, level.width, level.height, 0, format, type,
                     level.bytes.data());
        if (level.width == 1 && level.height == 1) {
            return 0;
        }
        level = Halve(level);
    }
}
