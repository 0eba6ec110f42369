// LoadPicture never opens what is not a regular file (a FIFO with no writer
// would block the open, a device would stream without end), and it refuses
// files larger than any picture it decodes before reading them.
#include "bmp_variants.h"
#include "picture_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(PictureSpecialFile, FifoAndDevicesDoNotLoad) {
    const std::string fifo = (std::filesystem::temp_directory_path() /
                              ("tembrolis_fifo_" + std::to_string(getpid()) + ".bmp"))
                                 .string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(LoadPicture(fifo.c_str()), nullptr); // would hang here if it were opened
    unlink(fifo.c_str());
    EXPECT_EQ(LoadPicture("/dev/zero"), nullptr);
    EXPECT_EQ(LoadPicture("/dev/null"), nullptr);
}

TEST(PictureSpecialFile, FilesPast256MiBAreRefusedUnread) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tembrolis_big_" + std::to_string(getpid()) + ".bmp"))
                                 .string();
    const std::vector<std::uint8_t> bytes = MakeVariantFixtures().front().file;
    for (const std::uintmax_t size : {std::uintmax_t{1} << 28, (std::uintmax_t{1} << 28) + 1}) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        std::filesystem::resize_file(path, size); // sparse: trailing zeros cost no disk
        Picture* picture = LoadPicture(path.c_str());
        EXPECT_EQ(picture != nullptr, size == std::uintmax_t{1} << 28) << size << " bytes";
        FreePicture(picture);
    }
    std::filesystem::remove(path);
}

} // namespace
