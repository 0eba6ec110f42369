// The decoder's window on a picture file.
#include "picture_stream.h"

#include <cstring>

namespace {

// Reads up to `count` bytes from the source into `into`, never past the size
// the file had when it was opened: a file that grows meanwhile reads as it was.
// The count read (0 at the end), or -1 when the source failed.
std::int64_t ReadSource(PictureStream& stream, std::uint8_t* into, std::size_t count) {
    // `endOffset` never passes `size`, so this cannot wrap. With size 100, endOffset 90 and a
    // count of 64, only 10 bytes are asked for.
    const std::uint64_t left = stream.size - stream.endOffset;
    if (left < count) {
        count = static_cast<std::size_t>(left);
    }
    // The source is not called at the recorded end, so `systemError` stays as it was and the
    // caller can tell an early end from a failed read.
    if (count == 0) {
        return 0;
    }
    const std::int64_t got =
        stream.source->read(stream.source->handle, into, count, stream.systemError);
    if (got > 0) {
        stream.endOffset += static_cast<std::uint64_t>(got);
    }
    return got;
}

} // namespace

PictureStream MemoryStream(const std::uint8_t* data, std::size_t size) {
    PictureStream stream{};
    stream.next = data;
    stream.end = data + size;
    // The window already ends where the file does, and the null source makes RefillStream refuse
    // to go further.
    stream.endOffset = size;
    stream.size = size;
    return stream;
}

PictureStream FileStream(const PictureSource& source, std::uint64_t size, std::uint8_t* buffer,
                         std::size_t capacity) {
    PictureStream stream{};
    // The window starts empty with `endOffset` 0, so the first WantBytes for a byte or more reads
    // from the source.
    stream.next = buffer;
    stream.end = buffer;
    stream.size = size;
    stream.source = &source;
    stream.buffer = buffer;
    stream.capacity = capacity;
    return stream;
}

bool RefillStream(PictureStream& stream, std::size_t count) {
    if (stream.source == nullptr || count > stream.capacity) {
        return false;
    }
    const std::size_t kept = static_cast<std::size_t>(stream.end - stream.next);
    // The unread bytes move to the front to free the rest of the buffer; old and new places may
    // overlap, hence memmove.
    std::memmove(stream.buffer, stream.next, kept);
    stream.next = stream.buffer;
    stream.end = stream.buffer + kept;
    while (static_cast<std::size_t>(stream.end - stream.next) < count) {
        // Asks for all the free room, not just `count`, to keep reads few and large; a short read
        // goes round again.
        const std::int64_t got = ReadSource(stream, stream.buffer + (stream.end - stream.buffer),
                                            stream.capacity - (stream.end - stream.buffer));
        if (got <= 0) {
            return false;
        }
        stream.end += got;
    }
    return true;
}

bool SkipBytes(PictureStream& stream, std::uint64_t count) {
    for (;;) {
        const std::size_t held = static_cast<std::size_t>(stream.end - stream.next);
        if (count <= held) {
            stream.next += count;
            return true;
        }
        count -= held;
        // Emptying the window first lets the refill use the whole buffer. Skipping 600000 bytes
        // from an empty window of 262144 takes refills for 262144, 262144 and 75712 bytes.
        stream.next = stream.end;
        const std::size_t want =
            count < stream.capacity ? static_cast<std::size_t>(count) : stream.capacity;
        if (!RefillStream(stream, want)) {
            return false;
        }
    }
}

bool ReadBytes(PictureStream& stream, std::uint8_t* into, std::size_t count) {
    const std::size_t held = static_cast<std::size_t>(stream.end - stream.next);
    const std::size_t fromWindow = count < held ? count : held;
    std::memcpy(into, stream.next, fromWindow);
    stream.next += fromWindow;
    into += fromWindow;
    count -= fromWindow;
    if (count == 0) {
        return true;
    }
    if (stream.source == nullptr) {
        return false;
    }
    while (count > 0) {
        // The window is empty by now, so `endOffset`, which ReadSource advances, still matches
        // `end` for StreamOffset although these bytes bypass the buffer.
        const std::int64_t got = ReadSource(stream, into, count);
        if (got <= 0) {
            return false;
        }
        into += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}
