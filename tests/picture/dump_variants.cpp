// Writes every variant picture of the test table into a folder, one file per
// variant: seeds for the fuzzer and pictures to look at.
#include "bmp_variants.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dump_variants FOLDER\n");
        return 2;
    }
    int written = 0;
    for (const VariantFixture& fixture : MakeVariantFixtures()) {
        const std::string path = std::string(argv[1]) + "/" + fixture.name + ".bmp";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr ||
            std::fwrite(fixture.file.data(), 1, fixture.file.size(), file) != fixture.file.size() ||
            std::fclose(file) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("%d variants written\n", written);
    return 0;
}
