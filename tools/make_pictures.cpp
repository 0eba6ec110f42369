// Draws the show's three default pictures into the files given as arguments,
// whose names the build takes from the show's list of its pictures: the
// particle, the soft glow every particle is drawn with; the banner, with the
// title in dot-matrix lettering of our own font; and the logo, the emblem on
// the cube's faces. Everything is computed here;
// edges are smoothed by sampling each pixel 4 x 4 times.
#include "bmp_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Shade {
    double red;
    double green;
    double blue;
};

Shade Mix(const Shade& a, const Shade& b, double t) {
    return Shade{a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
                 a.blue + (b.blue - a.blue) * t};
}

Shade Add(const Shade& a, const Shade& b, double weight) {
    return Shade{a.red + b.red * weight, a.green + b.green * weight, a.blue + b.blue * weight};
}

double Clamp01(double v) {
    return std::min(1.0, std::max(0.0, v));
}

std::uint8_t ToByte(double v) {
    return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0));
}

// Renders width x height pixels, top row first; shade(x, y) takes coordinates in
// pixels with y growing downwards.
template <typename ShadeFunction>
std::vector<Rgb> Render(int width, int height, ShadeFunction shade) {
    constexpr int kSamples = 4;
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Shade sum{0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Shade s = shade(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
                    sum = Add(sum, s, 1.0 / (kSamples * kSamples));
                }
            }
            pixels.push_back(Rgb{ToByte(sum.red), ToByte(sum.green), ToByte(sum.blue)});
        }
    }
    return pixels;
}

// The particle: a white-hot core in an amber halo that fades to pure black
// before the edge, so additive blending leaves no visible square.
std::vector<Rgb> DrawGlow(int size) {
    return Render(size, size, [size](double x, double y) {
        const double half = size / 2.0;
        const double r = std::hypot(x - half, y - half) / half;
        if (r >= 1.0) {
            return Shade{0, 0, 0};
        }
        const double core = std::exp(-(r * r) / (0.16 * 0.16));
        const double halo = std::pow(1.0 - r, 2.2);
        Shade s = Add(Shade{0, 0, 0}, Shade{1.0, 0.62, 0.22}, halo);
        return Add(s, Shade{1.0, 1.0, 0.9}, core);
    });
}

// Our 5 x 7 font, just the glyphs the banner needs, rows top to bottom.
struct Glyph {
    char letter;
    const char* rows[7];
};

const Glyph kFont[] = {
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'b', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "####."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "..##.", ".#...", "#....", "#####"}},
};

const Glyph* FindGlyph(char letter) {
    for (const Glyph& glyph : kFont) {
        if (glyph.letter == letter) {
            return &glyph;
        }
    }
    return nullptr;
}

// One lit dot of the lettering: centre, radius, and the line it belongs to.
struct Dot {
    double x;
    double y;
    double radius;
    int line;
};

// Lays `text` out as dots of `cell` pixels, centred on column centreX, top at
// `top`. False when the font lacks a letter.
bool LayOut(const std::string& text, double centreX, double top, double cell, int line,
            std::vector<Dot>& dots) {
    const double width = (static_cast<double>(text.size()) * 6 - 1) * cell;
    const double left = centreX - width / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = FindGlyph(text[i]);
        if (glyph == nullptr) {
            return false;
        }
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                if (glyph->rows[row][column] == '#') {
                    dots.push_back(Dot{left + (static_cast<double>(i) * 6 + column + 0.5) * cell,
                                       top + (row + 0.5) * cell, 0.47 * cell, line});
                }
            }
        }
    }
    return true;
}

// The banner: the title in glowing dot-matrix letters on a dark blue field.
// The top few rows lie just outside the view, so the lettering keeps clear of them.
bool DrawBanner(int width, int height, std::vector<Rgb>& pixels) {
    std::vector<Dot> dots;
    const double big = 4.0;
    const double small = 3.0;
    const double lineTop[2] = {30.0, 30.0 + 7 * big + 14};
    const double lineHeight[2] = {7 * big, 7 * small};
    if (!LayOut("Tembrolis", width / 2.0, lineTop[0], big, 0, dots) ||
        !LayOut("Ombrel2001", width / 2.0, lineTop[1], small, 1, dots)) {
        return false;
    }
    pixels = Render(width, height, [&](double x, double y) {
        // Background: dark blue, a little lighter behind the lettering.
        const double dx = (x - width / 2.0) / (width / 2.0);
        const double dy = (y - height * 0.5) / (height / 2.0);
        const double vignette = Clamp01(1.0 - 0.55 * (dx * dx + dy * dy));
        // It fades to black at the edges, so the banner's quad shows no border.
        const double border = std::min(std::min(x, width - x), std::min(y, height - y));
        const double edgeFade = Clamp01(border / 18.0);
        Shade s =
            Mix(Shade{0.0, 0.0, 0.0}, Shade{0.03, 0.05, 0.16}, vignette * edgeFade * edgeFade);
        // Thin rules above and below the lettering.
        for (const double ruleY : {20.0, height - 20.0}) {
            const double fade = Clamp01(1.0 - std::fabs(dx) * 1.15);
            const double along = Clamp01(1.0 - std::fabs(y - ruleY) / 0.9);
            s = Add(s, Shade{0.35, 0.55, 0.9}, along * fade * 0.8);
        }
        double nearest[2] = {1e9, 1e9};
        for (const Dot& dot : dots) {
            const double d = std::hypot(x - dot.x, y - dot.y) - dot.radius;
            nearest[dot.line] = std::min(nearest[dot.line], d);
        }
        const Shade glowColour[2] = {Shade{0.9, 0.35, 0.05}, Shade{0.1, 0.35, 0.9}};
        const Shade topColour[2] = {Shade{1.0, 0.96, 0.7}, Shade{0.85, 0.97, 1.0}};
        const Shade bottomColour[2] = {Shade{1.0, 0.6, 0.1}, Shade{0.35, 0.7, 1.0}};
        for (int line = 0; line < 2; ++line) {
            const double d = nearest[line];
            s = Add(s, glowColour[line], 0.45 * std::exp(-std::max(0.0, d) / 3.5));
            if (d < 0) {
                const double t = Clamp01((y - lineTop[line]) / lineHeight[line]);
                s = Mix(s, Mix(topColour[line], bottomColour[line], t), 1.0);
            }
        }
        return s;
    });
    return true;
}

// The logo: a gold frame around a dark field holding a cyan diamond, a ring and
// a bold T.
std::vector<Rgb> DrawLogo(int size) {
    return Render(size, size, [size](double x, double y) {
        const double half = size / 2.0;
        const double u = (x - half) / half; // -1 .. 1, right
        const double v = (y - half) / half; // -1 .. 1, down
        const double edge = std::max(std::fabs(u), std::fabs(v));
        // Field: deep blue, lighter towards the centre.
        Shade s = Mix(Shade{0.02, 0.03, 0.12}, Shade{0.06, 0.1, 0.3}, Clamp01(1.0 - edge));
        // Frame with a bevel: light on the upper left, dark on the lower right.
        if (edge > 0.86) {
            const double bevel = Clamp01(0.5 + 0.6 * (-(u + v) / 2));
            s = Mix(Shade{0.55, 0.35, 0.05}, Shade{1.0, 0.85, 0.35}, bevel);
            if (edge > 0.97 || (edge > 0.885 && edge < 0.905)) {
                s = Shade{0.3, 0.18, 0.02};
            }
            return s;
        }
        // Diamond with a gold outline.
        const double diamond = std::fabs(u) + std::fabs(v);
        if (diamond < 0.78) {
            const double t = Clamp01((v + 0.78) / 1.56);
            s = Mix(Shade{0.3, 0.95, 1.0}, Shade{0.0, 0.35, 0.6}, t);
        }
        if (diamond >= 0.72 && diamond < 0.78) {
            s = Shade{1.0, 0.82, 0.3};
        }
        // Ring and the dark disc it holds.
        const double r = std::hypot(u, v);
        if (r < 0.46) {
            s = Shade{0.03, 0.05, 0.18};
        }
        if (r >= 0.40 && r < 0.46) {
            s = Shade{1.0, 0.9, 0.5};
        }
        // A bold T in the disc.
        const bool bar = v > -0.28 && v < -0.16 && std::fabs(u) < 0.26;
        const bool stem = v >= -0.16 && v < 0.3 && std::fabs(u) < 0.07;
        if (bar || stem) {
            s = Mix(Shade{1.0, 1.0, 0.95}, Shade{1.0, 0.75, 0.3}, Clamp01((v + 0.28) / 0.58));
        }
        return s;
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_pictures PARTICLE BANNER LOGO\n");
        return 2;
    }
    const char* const particleFile = argv[1];
    const char* const bannerFile = argv[2];
    const char* const logoFile = argv[3];
    const int glowSide = 64;
    const int bannerWidth = 256;
    const int bannerHeight = 128;
    const int logoSide = 128;
    std::vector<Rgb> banner;
    if (!DrawBanner(bannerWidth, bannerHeight, banner)) {
        std::fprintf(stderr, "make_pictures: the font lacks a letter of the title\n");
        return 1;
    }
    const char* failed = nullptr;
    if (!WriteBmp24(particleFile, glowSide, glowSide, DrawGlow(glowSide))) {
        failed = particleFile;
    } else if (!WriteBmp24(bannerFile, bannerWidth, bannerHeight, banner)) {
        failed = bannerFile;
    } else if (!WriteBmp24(logoFile, logoSide, logoSide, DrawLogo(logoSide))) {
        failed = logoFile;
    }
    if (failed != nullptr) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", failed);
    }
    return failed == nullptr ? 0 : 1;
}
