// Draws the program's icon, a small picture of the show, into the .ico file
// given as argument: a banner above a fountain of glowing drops on a round
// night-blue ground, with the corners left transparent.
#include "ico_writer.h"

#include <cmath>

namespace {

// The classic 16-colour palette, so the icon looks the same on any display.
enum : std::uint8_t {
    kBlack,
    kDarkRed,
    kDarkGreen,
    kDarkYellow,
    kDarkBlue,
    kDarkMagenta,
    kDarkCyan,
    kLightGrey,
    kDarkGrey,
    kRed,
    kGreen,
    kYellow,
    kBlue,
    kMagenta,
    kCyan,
    kWhite
};

IconImage DrawIcon() {
    IconImage image{};
    image.palette = {{{0, 0, 0},
                      {128, 0, 0},
                      {0, 128, 0},
                      {128, 128, 0},
                      {0, 0, 128},
                      {128, 0, 128},
                      {0, 128, 128},
                      {192, 192, 192},
                      {128, 128, 128},
                      {255, 0, 0},
                      {0, 255, 0},
                      {255, 255, 0},
                      {0, 0, 255},
                      {255, 0, 255},
                      {0, 255, 255},
                      {255, 255, 255}}};
    for (int y = 0; y < kIconSide; ++y) {
        for (int x = 0; x < kIconSide; ++x) {
            const double dx = x - 15.5;
            const double dy = y - 15.5;
            std::uint8_t colour = kIconTransparent;
            if (dx * dx + dy * dy <= 15.8 * 15.8) {
                colour = kDarkBlue;
            }
            if (colour != kIconTransparent && y >= 6 && y <= 10 && x >= 6 && x <= 25) {
                colour = (y == 6 || y == 10) ? kDarkYellow : kYellow; // the banner
            }
            image.pixels[y * kIconSide + x] = colour;
        }
    }
    // The fountain: drops along three arcs from a spout at the bottom centre.
    const double spoutX = 15.5;
    const double spoutY = 28.0;
    for (double speed : {-0.55, 0.0, 0.55}) {
        for (int step = 0; step <= 26; ++step) {
            const double t = step / 2.0;
            const int x = static_cast<int>(std::lround(spoutX + speed * t * 1.6));
            const int y = static_cast<int>(std::lround(spoutY - 2.8 * t + 0.15 * t * t));
            if (x < 0 || x >= kIconSide || y < 12 || y >= kIconSide) {
                continue;
            }
            std::uint8_t& pixel = image.pixels[y * kIconSide + x];
            if (pixel != kIconTransparent) {
                pixel = step % 3 == 0 ? kWhite : kCyan;
            }
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    return WriteIcon(argv[1], DrawIcon()) ? 0 : 1;
}
