// LoadPicture against the reads a real system gives: interrupted by signals
// (EINTR), shorter than asked for, failing, or ending early because the file
// shrank after it was opened. This program defines read() itself, so the
// loader's reads come here (a link seam); the shim acts only while a test
// scripts it and otherwise reads as the system does.
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// How the shim answers while active.
struct ReadScript {
    bool active;
    bool interruptEveryOther; // every other call fails with EINTR before reading
    std::size_t mostBytes;    // each read returns at most this many bytes (0: no limit)
    long failAfterBytes;      // after this many bytes, fail with failError (-1: never)
    int failError;            // 0: end of file instead of an error
    // What happened.
    long calls;
    long interrupted;
    long bytes;
};

ReadScript script;

} // namespace

extern "C" ssize_t read(int descriptor, void* into, size_t size) {
    if (!script.active) {
        return static_cast<ssize_t>(syscall(SYS_read, descriptor, into, size));
    }
    ++script.calls;
    if (script.interruptEveryOther && script.calls % 2 == 1) {
        ++script.interrupted;
        errno = EINTR;
        return -1;
    }
    if (script.failAfterBytes >= 0 && script.bytes >= script.failAfterBytes) {
        if (script.failError == 0) {
            return 0;
        }
        errno = script.failError;
        return -1;
    }
    if (script.mostBytes != 0 && size > script.mostBytes) {
        size = script.mostBytes;
    }
    if (script.failAfterBytes >= 0 &&
        size > static_cast<size_t>(script.failAfterBytes - script.bytes)) {
        size = static_cast<size_t>(script.failAfterBytes - script.bytes);
    }
    const ssize_t got = static_cast<ssize_t>(syscall(SYS_read, descriptor, into, size));
    if (got > 0) {
        script.bytes += got;
    }
    return got;
}

namespace {

class PictureRead : public testing::Test {
  protected:
    void SetUp() override {
        script = ReadScript{};
        script.failAfterBytes = -1;
        path = (std::filesystem::temp_directory_path() /
                ("tembrolis_read_" + std::to_string(getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name() + ".bmp"))
                   .string();
    }
    void TearDown() override {
        script = ReadScript{};
        std::remove(path.c_str());
    }

    void Write(const std::vector<std::uint8_t>& bytes) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    // Loads the file with the shim scripted as now.
    Picture* Load(PictureFailure& failure) {
        script.active = true;
        Picture* picture = LoadPicture(path.c_str(), failure);
        script.active = false;
        return picture;
    }

    std::string path;
};

// Pictures of each way the loader reads pixels: 24-bit rows straight into the
// picture, 32-bit rows straight into it and their last ones through the window,
// 8-bit rows through the window, and run lengths; each larger than the window
// (256 KiB), so that it is refilled many times.
std::vector<std::vector<std::uint8_t>> LargePictures() {
    std::vector<std::vector<std::uint8_t>> files;
    const int width = 301;
    const int height = 1000;
    std::vector<std::uint32_t> values;
    for (int i = 0; i < width * height; ++i) {
        values.push_back(static_cast<std::uint32_t>(i) * 2654435761u >> 8);
    }
    for (const int bitCount : {24, 32, 8}) {
        BmpLayout layout;
        layout.width = width;
        layout.height = height;
        layout.bitCount = static_cast<std::uint16_t>(bitCount);
        std::vector<std::uint32_t> packed = values;
        if (bitCount == 8) {
            for (int i = 0; i < 256; ++i) {
                layout.palette.push_back(Rgb{static_cast<std::uint8_t>(i),
                                             static_cast<std::uint8_t>(255 - i),
                                             static_cast<std::uint8_t>(i * 7)});
            }
            for (std::uint32_t& value : packed) {
                value &= 0xFF;
            }
        }
        layout.pixelData = PackRows(width, height, bitCount, packed, false);
        files.push_back(WriteBmp(layout));
    }
    // Run lengths: in each row, runs of 1 to 7 pixels and literal stretches.
    BmpLayout rle;
    rle.width = 1000;
    rle.height = 1500;
    rle.bitCount = 8;
    rle.compression = 1;
    for (int i = 0; i < 256; ++i) {
        rle.palette.push_back(Rgb{static_cast<std::uint8_t>(i * 3), 9, 200});
    }
    for (int y = 0; y < rle.height; ++y) {
        for (int x = 0; x < rle.width;) {
            const int count = 1 + (x + y) % 7;
            if (count == 5) { // a literal of five
                rle.pixelData.insert(rle.pixelData.end(), {0, 5, 1, 2, 3, 4, 5, 0});
            } else {
                rle.pixelData.push_back(static_cast<std::uint8_t>(count));
                rle.pixelData.push_back(static_cast<std::uint8_t>(x * 13 + y));
            }
            x += count;
        }
        rle.pixelData.insert(rle.pixelData.end(), {0, 0});
    }
    rle.pixelData.insert(rle.pixelData.end(), {0, 1});
    files.push_back(WriteBmp(rle));
    return files;
}

bool SamePixels(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.pixels, b.pixels, DecodedRowBytes(a) * a.height) == 0;
}

TEST_F(PictureRead, InterruptedAndShortReadsAreRetried) {
    for (const std::vector<std::uint8_t>& file : LargePictures()) {
        SCOPED_TRACE(file.size());
        Write(file);
        Picture* want = DecodePicture(file.data(), file.size());
        ASSERT_NE(want, nullptr);
        script.interruptEveryOther = true;
        script.mostBytes = 4000;
        script.calls = script.interrupted = script.bytes = 0;
        PictureFailure failure;
        Picture* got = Load(failure);
        ASSERT_NE(got, nullptr) << static_cast<int>(failure.error);
        EXPECT_TRUE(SamePixels(*got, *want));
        // Every byte of the file went through the shim (but the padding of the
        // last row, which the loader need not read), in many reads, half of
        // which were interrupted.
        EXPECT_GE(script.bytes, static_cast<long>(file.size()) - 3);
        EXPECT_GT(script.interrupted, 20);
        FreePicture(got);
        FreePicture(want);
    }
}

// A read that fails says so with the system's reason; a file that ends before
// its size said (it shrank after it was opened) is cut short. Both at the head
// and in the middle of the pixels.
TEST_F(PictureRead, FailedAndEarlyEndingReadsRefuseThePicture) {
    const std::vector<std::vector<std::uint8_t>> pictures = LargePictures();
    // The 24-bit picture (rows read straight into it) and the 32-bit one
    // (rows read straight into it, the last ones through the window).
    for (const std::vector<std::uint8_t>& file : {pictures[0], pictures[1]}) {
        Write(file);
        const long size = static_cast<long>(file.size());
        const struct {
            long failAfterBytes;
            int error;
            PictureError reason;
            const char* what;
        } cases[] = {
            {0, EIO, PictureError::Unreadable, nullptr},
            {size / 2, EIO, PictureError::Unreadable, nullptr},
            {10, 0, PictureError::Truncated, "header"},
            {size / 2, 0, PictureError::Truncated, "pixels"},
            {size - 4, 0, PictureError::Truncated, "pixels"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << size << "-byte file, " << c.failAfterBytes
                                            << " bytes, error " << c.error);
            script.bytes = 0;
            script.failAfterBytes = c.failAfterBytes;
            script.failError = c.error;
            PictureFailure failure;
            EXPECT_EQ(Load(failure), nullptr);
            EXPECT_EQ(failure.error, c.reason);
            EXPECT_STREQ(failure.what, c.what);
            if (c.error != 0) {
                EXPECT_EQ(failure.value, c.error);
            }
        }
    }
}

} // namespace
