// The bytes of a picture file as the decoder takes them: front to back, through
// a window that holds at least the bytes asked for. Over a file held in memory
// the window is the whole file and nothing is copied; over a file on disk it is
// a buffer of bounded size, refilled as the decoder goes, so no copy of the
// whole file is ever made.
#pragma once

#include <cstddef>
#include <cstdint>

// Where a stream's bytes come from beyond its window.
struct PictureSource {
    void* handle;
    // Reads up to `size` bytes into `into`: the count read, 0 at the end of the
    // file, or -1 with the system's error number in `systemError`. Retries
    // interruptions itself.
    std::int64_t (*read)(void* handle, std::uint8_t* into, std::size_t size, int& systemError);
};

struct PictureStream {
    const std::uint8_t* next;    // first unread byte of the window
    const std::uint8_t* end;     // end of the window
    std::uint64_t endOffset;     // offset in the file of `end`
    std::uint64_t size;          // bytes in the file, as it was when opened
    const PictureSource* source; // null over memory
    std::uint8_t* buffer;        // the window's room over a file
    std::size_t capacity;
    int systemError; // set when the source failed; otherwise the file ended early
};

// A stream over `size` bytes at `data`.
PictureStream MemoryStream(const std::uint8_t* data, std::size_t size);

// A stream over a file of `size` bytes read through `source`, with a window in
// the `capacity` bytes at `buffer`.
PictureStream FileStream(const PictureSource& source, std::uint64_t size, std::uint8_t* buffer,
                         std::size_t capacity);

// Offset in the file of the next unread byte.
inline std::uint64_t StreamOffset(const PictureStream& stream) {
    return stream.endOffset - static_cast<std::uint64_t>(stream.end - stream.next);
}

// Refills the window so that it holds `count` bytes (count <= capacity over a
// file). False when the file ends first or cannot be read.
bool RefillStream(PictureStream& stream, std::size_t count);

// Makes sure the window holds `count` unread bytes; false as RefillStream.
inline bool WantBytes(PictureStream& stream, std::size_t count) {
    return static_cast<std::size_t>(stream.end - stream.next) >= count ||
           RefillStream(stream, count);
}

// Passes over `count` bytes; false when the file ends first or cannot be read.
bool SkipBytes(PictureStream& stream, std::uint64_t count);

// Copies the next `count` bytes to `into`, reading from a file straight into it
// past what the window holds. False when the file ends first or cannot be read.
bool ReadBytes(PictureStream& stream, std::uint8_t* into, std::size_t count);
