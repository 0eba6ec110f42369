// Picture files on POSIX systems: open, fstat and read, every read retried
// when a signal interrupts it or when it returns fewer bytes than asked for.
#include "picture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Descriptor(void* handle) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

std::int64_t ReadFile(void* handle, std::uint8_t* into, std::size_t size, int& systemError) {
    for (;;) {
        const ssize_t got = read(Descriptor(handle), into, size);
        if (got >= 0) {
            return got;
        }
        if (errno != EINTR) {
            systemError = errno;
            return -1;
        }
    }
}

bool Refuse(PictureFailure& failure, PictureError error, const char* what, std::int64_t value) {
    failure.error = error;
    failure.what = what;
    failure.value = value;
    return false;
}

// Everything but a regular file of a size we read is refused.
bool CheckFile(const struct stat& info, PictureFailure& failure) {
    if (S_ISDIR(info.st_mode)) {
        return Refuse(failure, PictureError::Unreadable, nullptr, EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return Refuse(failure, PictureError::Unreadable, "not a regular file", 0);
    }
    if (info.st_size == 0) {
        return Refuse(failure, PictureError::NotBmp, nullptr, 0);
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
        return Refuse(failure, PictureError::TooLarge, "bytes", info.st_size);
    }
    return true;
}

} // namespace

bool OpenPictureFile(const char* fileName, PictureFile& file, PictureFailure& failure) {
    // Looked at before it is opened: opening a FIFO would wait for a writer.
    struct stat info;
    if (stat(fileName, &info) != 0) {
        return Refuse(failure, PictureError::Unreadable, nullptr, errno);
    }
    if (!CheckFile(info, failure)) {
        return false;
    }
    // Non-blocking in case it was replaced by a FIFO meanwhile; checked again once open.
    int descriptor;
    do {
        descriptor = open(fileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return Refuse(failure, PictureError::Unreadable, nullptr, errno);
    }
    const bool checked = fstat(descriptor, &info) == 0
                             ? CheckFile(info, failure)
                             : Refuse(failure, PictureError::Unreadable, nullptr, errno);
    if (!checked) {
        close(descriptor);
        return false;
    }
    file.source.handle = reinterpret_cast<void*>(static_cast<std::intptr_t>(descriptor));
    file.source.read = ReadFile;
    file.size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

void ClosePictureFile(PictureFile& file) {
    close(Descriptor(file.source.handle));
}

void WriteErrorLine(const char* line) {
    std::fputs(line, stderr);
    std::fflush(stderr);
}
