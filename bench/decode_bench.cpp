// The picture loader against SDL_LoadBMP followed by the conversion to the
// loader's layout (RGB, bottom row first, rows padded to 4 bytes), on 4096 x 4096
// pictures of each kind.
//
//   decode_bench [google benchmark flags]   times both, per kind
//   decode_bench --peak                     peak memory of one load, per kind
//
// The pictures are written on first use into the folder named by
// TEMBROLIS_BENCH_PICTURES (default: bench_pictures in the current folder).
#include "bench_pictures.h"
#include "picture_loader.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

typedef Picture* (*Loader)(const char*);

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

void Ours(benchmark::State& state, PictureKind kind) {
    RunLoader(state, LoadPicture, kind);
}
void Sdl(benchmark::State& state, PictureKind kind) {
    RunLoader(state, LoadWithSdl, kind);
}
void SdlConvert(benchmark::State& state, PictureKind kind) {
    RunLoader(state, LoadWithSdlConvert, kind);
}

BENCHMARK_CAPTURE(Ours, 24, PictureKind::Rgb24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sdl, 24, PictureKind::Rgb24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SdlConvert, 24, PictureKind::Rgb24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, 32, PictureKind::Rgb32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sdl, 32, PictureKind::Rgb32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SdlConvert, 32, PictureKind::Rgb32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, 8, PictureKind::Indexed8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sdl, 8, PictureKind::Indexed8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SdlConvert, 8, PictureKind::Indexed8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, rle8, PictureKind::Rle8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sdl, rle8, PictureKind::Rle8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SdlConvert, rle8, PictureKind::Rle8)->Unit(benchmark::kMillisecond);

bool SamePicture(const Picture* a, const Picture* b) {
    const std::size_t bytes = (static_cast<std::size_t>(kSide) * 3 + 3) / 4 * 4 * kSide;
    return a != nullptr && b != nullptr && a->width == b->width && a->height == b->height &&
           std::memcmp(a->pixels, b->pixels, bytes) == 0;
}

// All loaders must hand over the same bytes, or the race means nothing.
bool SameResults() {
    bool same = true;
    for (PictureKind kind : kKinds) {
        const std::string path = PicturePath(kind);
        Picture* ours = LoadPicture(path.c_str());
        Picture* sdl = LoadWithSdl(path.c_str());
        Picture* converted = LoadWithSdlConvert(path.c_str());
        if (!SamePicture(ours, sdl) || !SamePicture(ours, converted)) {
            std::fprintf(stderr, "kind %s: the loaders disagree (ours %s, SDL %s)\n",
                         KindName(kind), ours ? "loaded" : "failed", sdl ? "loaded" : "failed");
            same = false;
        }
        FreePicture(ours);
        FreePicture(sdl);
        FreePicture(converted);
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

// How far one load raises the resident size above what it was before: the
// loader's own peak, compared with the file plus the finished picture.
void ReportPeaks() {
    std::printf("kind loader file_kb output_kb peak_kb\n");
    const long outputKb =
        static_cast<long>((static_cast<std::size_t>(kSide) * 3 + 3) / 4 * 4 * kSide / 1024);
    for (PictureKind kind : kKinds) {
        const std::string path = PicturePath(kind);
        for (int which = 0; which < 2; ++which) {
            // Each load in a fresh process, so no memory kept by an earlier one hides
            // or adds to this one's peak.
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                // One small load first, so the code and the allocator's own set-up
                // are in place and only the big load's memory is counted.
                FreePicture((which == 0 ? LoadPicture : LoadWithSdl)(SmallPath(kind).c_str()));
                if (!ResetPeak()) {
                    std::fprintf(stderr, "cannot reset the peak resident size\n");
                    _exit(1);
                }
                const long before = StatusKb("VmRSS:");
                Picture* picture = (which == 0 ? LoadPicture : LoadWithSdl)(path.c_str());
                const long peak = StatusKb("VmHWM:");
                std::printf("%s %s %ld %ld %ld\n", KindName(kind), which == 0 ? "ours" : "sdl",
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
