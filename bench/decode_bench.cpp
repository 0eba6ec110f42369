// The picture loader against its peers, on 4096 x 4096 pictures of each kind,
// each from the file in the page cache to a picture in the loader's layout (RGB,
// bottom row first, rows padded to 4 bytes):
//   - the floor: the file read() once into a buffer of the output's size, fresh
//     for every load ("floor") or the same one each time ("floor_reused");
//   - SDL_LoadBMP followed by blits into RGB24 or RGBA32 rows, bottom first, or
//     by a conversion and a copy;
//   - stb_image (which reads no run-length BMP).
//
//   decode_bench [--no-huge-pages] [--side=N] [google benchmark flags]   times them all
//   decode_bench [--no-huge-pages] [--side=N] --peak   peak memory of one load, per loader
//                                                       and kind
//
// --no-huge-pages turns transparent huge pages off for this process
// (prctl PR_SET_THP_DISABLE), as on a system set to "never"; --side=N writes and
// reads N x N pictures instead (the bench's smoke form, and the sizes either side
// of 4096 that the bench's decoder part also runs).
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
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The pictures' side: 4096, or what --side gives (the smoke form's tiny
// pictures, 1024, the largest accepted).
struct BenchSize {
    int side;
};

BenchSize benchSize{4096};
// The largest side --side takes: the largest square picture the loader accepts
// (its cap is 2^25 pixels).
const int kLargestSide = 5792;
const PictureKind kKinds[] = {PictureKind::Rgb24, PictureKind::Rgb32, PictureKind::Indexed8,
                              PictureKind::Rle8, PictureKind::Rle8Realistic};

std::string PictureFolder() {
    const char* folder = std::getenv("TEMBROLIS_BENCH_PICTURES");
    return folder != nullptr ? folder : "bench_pictures";
}

std::string PicturePath(PictureKind kind) {
    return PictureFolder() + "/bench_" + KindName(kind) + "_" + std::to_string(benchSize.side) +
           ".bmp";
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
        if ((FileSize(path) <= 0 &&
             !WriteBenchPicture(path, kind, benchSize.side, benchSize.side)) ||
            (FileSize(small) <= 0 && !WriteBenchPicture(small, kind, 64, 64))) {
            std::fprintf(stderr, "cannot write the pictures into %s\n", PictureFolder().c_str());
            return false;
        }
    }
    return true;
}

std::size_t RgbStride(int width) {
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

std::size_t OutputBytes(int width, int height) {
    return RgbStride(width) * height;
}

Picture* NewPicture(int width, int height, unsigned char* pixels) {
    auto* picture = static_cast<Picture*>(std::malloc(sizeof(Picture)));
    picture->width = width;
    picture->height = height;
    picture->pixels = pixels;
    return picture;
}

// The best SDL alone offers: load, then one blit per row straight into the
// final buffer, bottom row first (SDL converts the pixel format, palettes
// included, on the way). `format` is SDL_PIXELFORMAT_RGB24 (rows padded to 4
// bytes, as ours) or SDL_PIXELFORMAT_RGBA32 (what a GL upload often wants).
Picture* LoadWithSdlBlit(const char* path, Uint32 format) {
    SDL_Surface* loaded = SDL_LoadBMP(path);
    if (loaded == nullptr) {
        return nullptr;
    }
    const int width = loaded->w;
    const int height = loaded->h;
    const std::size_t stride =
        format == SDL_PIXELFORMAT_RGBA32 ? static_cast<std::size_t>(width) * 4 : RgbStride(width);
    auto* pixels = static_cast<unsigned char*>(std::malloc(stride * height));
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels, width, height, SDL_BITSPERPIXEL(format), static_cast<int>(stride), format);
    SDL_SetSurfaceBlendMode(loaded, SDL_BLENDMODE_NONE);
    // The first blit maps the formats; the rows after it reuse the mapping.
    bool blitted = target != nullptr;
    for (int y = 0; blitted && y < height; ++y) {
        SDL_Rect from{0, y, width, 1};
        SDL_Rect to{0, height - 1 - y, width, 1};
        blitted = (y == 0 ? SDL_BlitSurface(loaded, &from, target, &to)
                          : SDL_LowerBlit(loaded, &from, target, &to)) == 0;
    }
    SDL_FreeSurface(target);
    SDL_FreeSurface(loaded);
    if (!blitted) {
        std::free(pixels);
        return nullptr;
    }
    if (format == SDL_PIXELFORMAT_RGB24) {
        // SDL writes only the pixels; ours clears the padding.
        for (int y = 0; y < height; ++y) {
            std::memset(pixels + y * stride + width * 3, 0, stride - width * 3);
        }
    }
    return NewPicture(width, height, pixels);
}

Picture* LoadWithSdl(const char* path) {
    return LoadWithSdlBlit(path, SDL_PIXELFORMAT_RGB24);
}

Picture* LoadWithSdlRgba(const char* path) {
    return LoadWithSdlBlit(path, SDL_PIXELFORMAT_RGBA32);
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
    const std::size_t stride = RgbStride(width);
    auto* pixels = static_cast<unsigned char*>(std::calloc(stride, height));
    const auto* source = static_cast<const unsigned char*>(rgb->pixels);
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels + (height - 1 - y) * stride, source + y * rgb->pitch,
                    static_cast<std::size_t>(width) * 3);
    }
    SDL_FreeSurface(rgb);
    return NewPicture(width, height, pixels);
}

// The least any loader must do: every byte of the file copied once from the
// page cache, every byte of the output written once. The file is read() into
// a buffer of the output's size: in one read where it fits, the rest read over
// the buffer's start again where the file is the larger (32 bits), the rest of
// the buffer cleared where the output is the larger (8 bits, RLE8). The size
// comes from the file name's kind and side.
bool ReadAsFloor(const char* path, unsigned char* pixels, std::size_t outputBytes) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        return false;
    }
    const std::size_t fileBytes = static_cast<std::size_t>(info.st_size);
    std::size_t got = 0;
    while (got < fileBytes) {
        const std::size_t at = got % outputBytes;
        const ssize_t n = read(fd, pixels + at, std::min(fileBytes - got, outputBytes - at));
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (fileBytes < outputBytes) {
        std::memset(pixels + fileBytes, 0, outputBytes - fileBytes);
    }
    return got == fileBytes;
}

int FloorSide(const char* path) {
    return std::strstr(path, "small_") != nullptr ? 64 : benchSize.side;
}

// The floor with a fresh buffer for each load, from the loader's own
// allocator, so that it pays for its pages what ours pays.
Picture* LoadFloor(const char* path) {
    const int side = FloorSide(path);
    const std::size_t outputBytes = OutputBytes(side, side);
    unsigned char* pixels = AllocatePictureBytes(outputBytes);
    if (!ReadAsFloor(path, pixels, outputBytes)) {
        std::free(pixels);
        return nullptr;
    }
    return NewPicture(side, side, pixels);
}

// The floor into one buffer kept from load to load: the copy alone, its pages
// paid for once.
struct ReusedFloor {
    unsigned char* pixels;
    std::size_t bytes;
};

ReusedFloor reusedFloor;

Picture* LoadFloorReused(const char* path) {
    const int side = FloorSide(path);
    const std::size_t outputBytes = OutputBytes(side, side);
    if (reusedFloor.bytes != outputBytes) {
        std::free(reusedFloor.pixels);
        reusedFloor.pixels = AllocatePictureBytes(outputBytes);
        reusedFloor.bytes = outputBytes;
    }
    if (!ReadAsFloor(path, reusedFloor.pixels, outputBytes)) {
        return nullptr;
    }
    return NewPicture(side, side, reusedFloor.pixels);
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
    const std::size_t stride = RgbStride(width);
    if (stride == static_cast<std::size_t>(width) * 3) {
        return NewPicture(width, height, rgb); // from stb's malloc: freed with free()
    }
    auto* pixels = static_cast<unsigned char*>(std::calloc(stride, height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels + y * stride, rgb + static_cast<std::size_t>(y) * width * 3,
                    static_cast<std::size_t>(width) * 3);
    }
    stbi_image_free(rgb);
    return NewPicture(width, height, pixels);
}

Picture* LoadOurs(const char* path) {
    return LoadPicture(path);
}

// The record alone: its pixels stay for the next load.
void FreeRecordOnly(Picture* picture) {
    std::free(picture);
}

typedef Picture* (*Loader)(const char*);
typedef void (*Release)(Picture*);

// What a loader hands over.
enum class Output {
    Rgb,  // ours: RGB rows padded to 4 bytes, bottom first
    Rgba, // RGBA rows, bottom first, the same colours
    None  // the floor: the file's bytes, no picture
};

struct NamedLoader {
    const char* name;
    Loader load;
    Release release;
    Output output;
};

const NamedLoader kLoaders[] = {{"ours", LoadOurs, FreePicture, Output::Rgb},
                                {"floor", LoadFloor, FreePicture, Output::None},
                                {"floor_reused", LoadFloorReused, FreeRecordOnly, Output::None},
                                {"sdl", LoadWithSdl, FreePicture, Output::Rgb},
                                {"sdl_rgba", LoadWithSdlRgba, FreePicture, Output::Rgba},
                                {"sdl_convert", LoadWithSdlConvert, FreePicture, Output::Rgb},
                                {"stb", LoadWithStb, FreePicture, Output::Rgb}};

// Whether `loader` reads pictures of `kind` at all.
bool Reads(const NamedLoader& loader, PictureKind kind) {
    return !(loader.load == LoadWithStb &&
             (kind == PictureKind::Rle8 || kind == PictureKind::Rle8Realistic));
}

void RunLoader(benchmark::State& state, const NamedLoader& loader, PictureKind kind) {
    const std::string path = PicturePath(kind);
    for (auto _ : state) {
        Picture* picture = loader.load(path.c_str());
        if (picture == nullptr) {
            state.SkipWithError("the picture did not load");
            break;
        }
        benchmark::DoNotOptimize(picture->pixels);
        loader.release(picture);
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
            const NamedLoader* named = &loader;
            benchmark::RegisterBenchmark(name.c_str(), [named, kind](benchmark::State& state) {
                RunLoader(state, *named, kind);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

// Whether `theirs`, in the layout `output`, holds the colours of `ours`.
bool SamePicture(const Picture* ours, const Picture* theirs, Output output) {
    if (ours == nullptr || theirs == nullptr || ours->width != theirs->width ||
        ours->height != theirs->height) {
        return false;
    }
    if (output == Output::Rgb) {
        return std::memcmp(ours->pixels, theirs->pixels, OutputBytes(ours->width, ours->height)) ==
               0;
    }
    const std::size_t stride = RgbStride(ours->width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(ours->height); ++y) {
        const unsigned char* rgb = ours->pixels + y * stride;
        const unsigned char* rgba = theirs->pixels + y * ours->width * 4;
        for (int x = 0; x < ours->width; ++x, rgb += 3, rgba += 4) {
            if (std::memcmp(rgb, rgba, 3) != 0) {
                return false;
            }
        }
    }
    return true;
}

// All loaders must hand over the same colours, or the race means nothing.
bool SameResults() {
    bool same = true;
    for (PictureKind kind : kKinds) {
        const std::string path = PicturePath(kind);
        Picture* ours = LoadPicture(path.c_str());
        for (const NamedLoader& loader : kLoaders) {
            if (loader.output == Output::None || !Reads(loader, kind) || loader.load == LoadOurs) {
                continue;
            }
            Picture* theirs = loader.load(path.c_str());
            if (!SamePicture(ours, theirs, loader.output)) {
                std::fprintf(stderr, "kind %s: ours (%s) and %s (%s) disagree\n", KindName(kind),
                             ours ? "loaded" : "failed", loader.name, theirs ? "loaded" : "failed");
                same = false;
            }
            if (theirs != nullptr) {
                loader.release(theirs);
            }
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
    const long outputKb = static_cast<long>(OutputBytes(benchSize.side, benchSize.side) / 1024);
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
                Picture* small = loader.load(SmallPath(kind).c_str());
                if (small != nullptr) {
                    loader.release(small);
                }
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

// Turns transparent huge pages off for this process and what it starts; false
// when the system does not let it.
bool TurnOffHugePages() {
    if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
        std::perror("prctl(PR_SET_THP_DISABLE)");
        return false;
    }
    return StatusKb("THP_enabled:") == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--no-huge-pages") == 0) {
        if (!TurnOffHugePages()) {
            std::fprintf(stderr, "cannot turn transparent huge pages off\n");
            return 1;
        }
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    if (argc >= 2 && std::strncmp(argv[1], "--side=", 7) == 0) {
        benchSize.side = std::atoi(argv[1] + 7);
        if (benchSize.side <= 0 || benchSize.side > kLargestSide) {
            std::fprintf(stderr, "--side: 1 to %d\n", kLargestSide);
            return 1;
        }
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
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
