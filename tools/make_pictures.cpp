// Draws the show's three default pictures into the folder given as argument:
// the particle glow, the banner and the cube's logo.
#include "bmp_writer.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string folder = argv[1];
    // Placeholder pictures until the real drawings are in.
    const std::vector<Rgb> grey(64 * 64, Rgb{128, 128, 128});
    const bool ok = WriteBmp24(folder + "/zil3.bmp", 64, 64, grey) &&
                    WriteBmp24(folder + "/Ombrel.bmp", 64, 64, grey) &&
                    WriteBmp24(folder + "/zillogo.bmp", 64, 64, grey);
    return ok ? 0 : 1;
}
