// The picture loader against its peers, on 4096 x 4096 pictures of each kind,
// each from the file in the page cache to a picture in the loader's layout (RGB,
// bottom row first, rows padded to 4 bytes):
//   - the floor: read() of the file and one memcpy of the output's size;
//   - SDL_LoadBMP followed by one blit, or by a conversion and a copy;
//   - stb_image (which reads no run-length BMP).
//
//   decode_bench [google benchmark flags]   times them all, per kind
//   decode_bench --peak                     peak memory of one load, per loader and kind
//
// The pictures are written on first use into the folder named by
// TEMBROLIS_BENCH_PICTURES (default: bench_pictures in the current folder).
#include "bench_pictures.h"
#include "picture_loader.h"
#include "picture_memory.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stb/stb_image.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int kSide = 4096;
const PictureKind kKinds[] = {PictureKind::Rgb24, PictureKind::Rgb32, PictureKind::Indexed8,
                              PictureKind::Rle8};

std::string PictureFolder() {
    const char* folder = std::getenv("TEMBROLIS_BENCH_PICTURES");
    return folder != nullptr ? folder : "bench_pictures";
}

std::string PicturePath(PictureKind kind) {
    return PictureFolder() + "/bench_" + KindName(kind) + ".bmp";
}

long FileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// A 64 x 64 picture of the same kind, to warm up on before a peak is taken.
std::string SmallPath(PictureKind kind) {
    return PictureFolder() + "/small_" + KindName(kind) + ".bmp";
}

bool WritePicturesOnce() {
    mkdir(PictureFolder().c_str(), 0755);
    for (PictureKind kind : kKinds) {
        const std::string path = PicturePath(kind);
        const std::string small = SmallPath(kind);
        if ((FileSize(path) <= 0 && !WriteBenchPicture(path, kind, kSide, kSide)) ||
            (FileSize(small) <= 0 && !WriteBenchPicture(small, kind, 64, 64))) {
            std::fprintf(stderr, "cannot write the pictures into %s\n", PictureFolder().c_str());
            return false;
        }
    }
    return true;
}

// The best SDL alone offers: load, then one blit straight into the final
// buffer (SDL converts the pixel format, palettes included, on the way), then
// the rows turned over in place so that the bottom row comes first.
Picture* LoadWithSdl(const char* path) {
    SDL_Surface* loaded = SDL_LoadBMP(path);
    if (loaded == nullptr) {
        return nullptr;
    }
    const int width = loaded->w;
    const int height = loaded->h;
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    auto* pixels = static_cast<unsigned char*>(std::malloc(stride * height));
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels, width, height, 24, static_cast<int>(stride), SDL_PIXELFORMAT_RGB24);
    SDL_SetSurfaceBlendMode(loaded, SDL_BLENDMODE_NONE);
    const bool blitted =
        target != nullptr && SDL_BlitSurface(loaded, nullptr, target, nullptr) == 0;
    SDL_FreeSurface(target);
    SDL_FreeSurface(loaded);
    if (!blitted) {
        std::free(pixels);
        return nullptr;
    }
    unsigned char* row = static_cast<unsigned char*>(std::malloc(stride));
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(row, pixels + top * stride, stride);
        std::memcpy(pixels + top * stride, pixels + bottom * stride, stride);
        std::memcpy(pixels + bottom * stride, row, stride);
    }
    std::free(row);
    auto* picture = static_cast<Picture*>(std::malloc(sizeof(Picture)));
    picture->width = width;
    picture->height = height;
    picture->pixels = pixels;
    return picture;
}

// The plain way with SDL: convert the loaded surface to RGB24, then copy its
// rows bottom first into 4-byte aligned rows of a new buffer.
Picture* LoadWithSdlConvert(const char* path) {
    SDL_Surface* loaded = SDL_LoadBMP(path);
    if (loaded == nullptr) {
        return nullptr;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) {
        return nullptr;
    }
    const int width = rgb->w;
    const int height = rgb->h;
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    auto* picture = static_cast<Picture*>(std::malloc(sizeof(Picture)));
    picture->width = width;
    picture->height = height;
    picture->pixels = static_cast<unsigned char*>(std::malloc(stride * height));
    const auto* source = static_cast<const unsigned char*>(rgb->pixels);
    for (int y = 0; y < height; ++y) {
        std::memcpy(picture->pixels + (height - 1 - y) * stride, source + y * rgb->pitch,
                    static_cast<std::size_t>(width) * 3);
    }
    SDL_FreeSurface(rgb);
    return picture;
}

std::size_t OutputBytes(int width, int height) {
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4 * height;
}

// The least any loader must do: read() the whole file into memory and write
// the output's size once (a memcpy from the file's bytes, round again where the
// output is the larger). The size comes from the file name's kind and side. Its
// memory comes from the loader's own allocator, so the floor pays for pages
// what ours pays.
Picture* LoadFloor(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        return nullptr;
    }
    const std::size_t fileBytes = static_cast<std::size_t>(info.st_size);
    unsigned char* file = AllocatePictureBytes(fileBytes);
    std::size_t got = 0;
    while (got < fileBytes) {
        const ssize_t n = read(fd, file + got, fileBytes - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    const int side = std::strstr(path, "small_") != nullptr ? 64 : kSide;
    const std::size_t outputBytes = OutputBytes(side, side);
    unsigned char* pixels = AllocatePictureBytes(outputBytes);
    for (std::size_t done = 0; done < outputBytes;) {
        const std::size_t piece = std::min(fileBytes, outputBytes - done);
        std::memcpy(pixels + done, file, piece);
        done += piece;
    }
    std::free(file);
    auto* picture = static_cast<Picture*>(std::malloc(sizeof(Picture)));
    picture->width = side;
    picture->height = side;
    picture->pixels = pixels;
    return got == fileBytes ? picture : (FreePicture(picture), nullptr);
}

// stb_image at its best: rows turned over as it decodes, handed over as they
// are when they need no padding (4096 pixels do not), else copied into padded rows.
Picture* LoadWithStb(const char* path) {
    stbi_set_flip_vertically_on_load(1);
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* rgb = stbi_load(path, &width, &height, &channels, 3);
    if (rgb == nullptr) {
        return nullptr;
    }
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    auto* picture = static_cast<Picture*>(std::malloc(sizeof(Picture)));
    picture->width = width;
    picture->height = height;
    if (stride == static_cast<std::size_t>(width) * 3) {
        picture->pixels = rgb; // from stb's malloc: FreePicture frees it with free()
        return picture;
    }
    picture->pixels = static_cast<unsigned char*>(std::malloc(stride * height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(picture->pixels + y * stride, rgb + static_cast<std::size_t>(y) * width * 3,
                    static_cast<std::size_t>(width) * 3);
    }
    stbi_image_free(rgb);
    return picture;
}

Picture* LoadOurs(const char* path) {
    return LoadPicture(path);
}

typedef Picture* (*Loader)(const char*);

struct NamedLoader {
    const char* name;
    Loader load;
    bool comparable; // hands over the decoded pixels (the floor does not)
};

const NamedLoader kLoaders[] = {{"ours", LoadOurs, true},
                                {"floor", LoadFloor, false},
                                {"sdl", LoadWithSdl, true},
                                {"sdl_convert", LoadWithSdlConvert, true},
                                {"stb", LoadWithStb, true}};

// Whether `loader` reads pictures of `kind` at all.
bool Reads(const NamedLoader& loader, PictureKind kind) {
    return !(loader.load == LoadWithStb && kind == PictureKind::Rle8);
}

void RunLoader(benchmark::State& state, Loader load, PictureKind kind) {
    const std::string path = PicturePath(kind);
    for (auto _ : state) {
        Picture* picture = load(path.c_str());
        if (picture == nullptr) {
            state.SkipWithError("the picture did not load");
            break;
        }
        benchmark::DoNotOptimize(picture->pixels);
        FreePicture(picture);
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}

// One benchmark per loader and kind, named LOADER/KIND ("ours/24").
void RegisterBenchmarks() {
    for (const NamedLoader& loader : kLoaders) {
        for (PictureKind kind : kKinds) {
            if (!Reads(loader, kind)) {
                continue;
            }
            const std::string name = std::string(loader.name) + "/" + KindName(kind);
            const Loader load = loader.load;
            benchmark::RegisterBenchmark(name.c_str(), [load, kind](benchmark::State& state) {
                RunLoader(state, load, kind);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

bool SamePicture(const Picture* a, const Picture* b) {
    return a != nullptr && b != nullptr && a->width == b->width && a->height == b->height &&
           std::memcmp(a->pixels, b->pixels, OutputBytes(kSide, kSide)) == 0;
}

// All loaders must hand over the same bytes, or the race means nothing.
bool SameResults() {
    bool same = true;
    for (PictureKind kind : kKinds) {
        const std::string path = PicturePath(kind);
        Picture* ours = LoadPicture(path.c_str());
        for (const NamedLoader& loader : kLoaders) {
            if (!loader.comparable || !Reads(loader, kind) || loader.load == LoadOurs) {
                continue;
            }
            Picture* theirs = loader.load(path.c_str());
            if (!SamePicture(ours, theirs)) {
                std::fprintf(stderr, "kind %s: ours (%s) and %s (%s) disagree\n", KindName(kind),
                             ours ? "loaded" : "failed", loader.name, theirs ? "loaded" : "failed");
                same = false;
            }
            FreePicture(theirs);
        }
        FreePicture(ours);
    }
    return same;
}

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) {
            return std::atol(line.c_str() + length + 1);
        }
    }
    return -1;
}

// Resets the peak resident size of this process to its present size.
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

// How far one load raises the resident size above what it was before: each
// loader's own peak, compared with the file and the finished picture.
void ReportPeaks() {
    std::printf("kind loader file_kb output_kb peak_kb\n");
    const long outputKb = static_cast<long>(OutputBytes(kSide, kSide) / 1024);
    for (PictureKind kind : kKinds) {
        const std::string path = PicturePath(kind);
        for (const NamedLoader& loader : kLoaders) {
            if (!Reads(loader, kind)) {
                continue;
            }
            // Each load in a fresh process, so no memory kept by an earlier one hides
            // or adds to this one's peak.
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                // One small load first, so the code and the allocator's own set-up
                // are in place and only the big load's memory is counted.
                FreePicture(loader.load(SmallPath(kind).c_str()));
                if (!ResetPeak()) {
                    std::fprintf(stderr, "cannot reset the peak resident size\n");
                    _exit(1);
                }
                const long before = StatusKb("VmRSS:");
                Picture* picture = loader.load(path.c_str());
                const long peak = StatusKb("VmHWM:");
                std::printf("%s %s %ld %ld %ld\n", KindName(kind), loader.name,
                            FileSize(path) / 1024, outputKb,
                            picture != nullptr ? peak - before : -1L);
                std::fflush(stdout);
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!WritePicturesOnce()) {
        return 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--peak") == 0) {
        ReportPeaks();
        return 0;
    }
    if (!SameResults()) {
        return 1;
    }
    RegisterBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
