// LoadPicture never opens what is not a regular file: a FIFO with no writer
// would block the open, a device would stream without end.
#include "picture_loader.h"

#include <gtest/gtest.h>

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

} // namespace
