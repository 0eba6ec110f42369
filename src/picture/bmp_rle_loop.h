// The command loop of the run-length decoder (RLE8 and RLE4), written once over
// a painter that stores the runs and the literal stretches, so that a set of
// kernels can have the loop with its own stores inlined. The write position
// only ever moves forward through the rows, so every byte is written once: what
// the runs skip (the rest of a line, the gap of a delta, everything after the
// end of the bitmap, the row padding) is cleared when the position moves past
// it, and the picture needs no clearing beforehand. Everything past the write
// position is written again later, so a painter may store whole blocks that
// reach past a stretch's last pixel, up to kRunLengthSlack bytes past the rows.
//
// Most commands go through a fast loop that holds its state in registers and
// checks nothing per command but where the next one lies: it runs while the
// window holds a whole command of any length with room to spare and each
// stretch fits in its row. It only gathers the stretches' palette indices, and
// the painter's 8-bit kernel turns a whole span of them into pixels at once,
// in full steps rather than one short step per stretch. Everything else (the
// escapes, a stretch cut at the row's end, the end of the window) takes the
// careful step, one command at a time, and then the fast loop again.
#pragma once

#include "bmp_format.h"
#include "bmp_rows.h"

#include <cstring>

// Internal to each file that includes it: each compiles the loop with its own
// instruction set.
namespace run_lengths {
namespace {

// The write position of the decoder. Columns past the row's end are dropped.
struct RunCursor {
    std::uint8_t* pixels;
    std::size_t rowBytes;
    std::int32_t width;
    std::int64_t x;
    std::int64_t y;
    std::int32_t height;
    std::uint8_t* row;     // start of row y, while y < height
    std::uint8_t* cleared; // everything before this is written
};

// Where pixel `x` of the current row goes, with everything before it written;
// the number of the `count` pixels from there that fit in the row comes back in
// `fits`.
std::uint8_t* Reach(RunCursor& cursor, std::size_t count, std::size_t& fits) {
    const std::int64_t room = cursor.width - cursor.x;
    fits = static_cast<std::int64_t>(count) < room ? count : static_cast<std::size_t>(room);
    std::uint8_t* target = cursor.row + cursor.x * static_cast<std::int64_t>(kRgbBytes);
    if (target != cursor.cleared) {
        std::memset(cursor.cleared, 0, static_cast<std::size_t>(target - cursor.cleared));
    }
    cursor.cleared = target + fits * kRgbBytes;
    cursor.x += static_cast<std::int64_t>(count);
    return target;
}

void MoveTo(RunCursor& cursor, std::int64_t y, std::int64_t x) {
    cursor.y = y;
    cursor.x = x;
    if (y < cursor.height) {
        cursor.row = cursor.pixels + static_cast<std::size_t>(y) * cursor.rowBytes;
    }
}

// The stream's window as the loop reads it: its ends held here rather than in
// the stream, where every store into the picture (which may alias anything)
// would make them be read again; handed back to the stream around a refill.
struct Window {
    PictureStream& stream;
    const std::uint8_t* next;
    const std::uint8_t* end;

    bool Want(std::size_t count) {
        if (static_cast<std::size_t>(end - next) >= count) {
            return true;
        }
        stream.next = next;
        const bool held = RefillStream(stream, count);
        next = stream.next;
        end = stream.end;
        return held;
    }
};

// The fast loop gathers a span's palette indices (one byte a pixel, RLE4's
// nibbles too) in a buffer of kSpanPixels, in whole blocks of kIndexBlock
// bytes that may reach past the span's end, and hands the span to the
// painter's 8-bit kernel in one call.
constexpr std::size_t kIndexBlock = 64;
constexpr std::size_t kSpanPixels = 4096;

struct IndexBuffer {
    std::uint8_t bytes[kSpanPixels + kIndexBlock];
};

// Bytes the fast loop may read from a literal stretch's start, whatever its
// length (a stretch holds at most 255 bytes): whole blocks.
constexpr std::size_t kFastLiteralReach = 256;
// The least the window holds from a command on for the fast loop to take it:
// its two bytes and the stretch it may read.
constexpr std::size_t kFastWindowBytes = 2 + kFastLiteralReach;

// `count` indices of a run of `value` at `at`, in whole blocks: one index
// (RLE8), or the two of its nibbles in turn (RLE4).
inline void PutIndexRun(std::uint8_t* at, unsigned count, unsigned value, bool fourBit) {
    std::size_t done = 0;
    if (fourBit) {
        const std::uint8_t pair[2] = {static_cast<std::uint8_t>(value >> 4),
                                      static_cast<std::uint8_t>(value & 15u)};
        do {
            for (std::size_t i = 0; i < kIndexBlock; i += 2) {
                std::memcpy(at + done + i, pair, 2);
            }
            done += kIndexBlock;
        } while (done < count);
        return;
    }
    do {
        std::memset(at + done, static_cast<int>(value), kIndexBlock);
        done += kIndexBlock;
    } while (done < count);
}

// `count` indices of the literal stretch at `literal`, in whole blocks.
inline void PutIndexLiteral(std::uint8_t* at, unsigned count, const std::uint8_t* literal,
                            bool fourBit) {
    std::size_t done = 0;
    do {
        if (fourBit) {
            const std::uint8_t* pairs = literal + done / 2;
            for (std::size_t i = 0; i < kIndexBlock / 2; ++i) {
                at[done + 2 * i] = static_cast<std::uint8_t>(pairs[i] >> 4);
                at[done + 2 * i + 1] = static_cast<std::uint8_t>(pairs[i] & 15u);
            }
        } else {
            std::memcpy(at + done, literal + done, kIndexBlock);
        }
        done += kIndexBlock;
    } while (done < count);
}

// Where the fast loop puts its stretches: straight into the picture through
// the painter's FastRun(target, count, value) and FastLiteral(target, count,
// literal), for painters whose 8-bit kernel is no faster than their own stores
// of short runs...
template <typename Painter> struct PaintedStretches {
    const Painter& painter;
    std::uint8_t* target;

    void Run(unsigned count, unsigned value) {
        painter.FastRun(target, count, value);
        target += count * kRgbBytes;
    }
    void Literal(unsigned count, const std::uint8_t* literal) {
        painter.FastLiteral(target, count, literal);
        target += count * kRgbBytes;
    }
    // Where the stretches end in the picture, all painted.
    std::uint8_t* Finish() { return target; }
};

// ... or gathered as indices and painted through the painter's Span(target,
// indices, count) when the loop ends, for painters with a fast 8-bit kernel.
template <typename Painter> struct GatheredStretches {
    const Painter& painter;
    std::uint8_t* target;
    std::uint8_t* const first;
    std::uint8_t* at;
    bool fourBit;

    void Run(unsigned count, unsigned value) {
        PutIndexRun(at, count, value, fourBit);
        at += count;
    }
    void Literal(unsigned count, const std::uint8_t* literal) {
        PutIndexLiteral(at, count, literal, fourBit);
        at += count;
    }
    std::uint8_t* Finish() {
        const std::size_t taken = static_cast<std::size_t>(at - first);
        if (taken > 0) {
            painter.Span(target, first, taken);
        }
        return target + taken * kRgbBytes;
    }
};

// Takes commands from `window` while the window holds kFastWindowBytes from
// the command on and its stretch (a run, or a literal of 3 or more) fits in the
// row (and in `limit` pixels), and hands them to `stretches`, from the write
// position on (with nothing to clear before it). Leaves the first command it
// does not take unread.
template <typename Stretches>
void FastCommands(Window& window, RunCursor& cursor, Stretches& stretches, bool fourBit,
                  std::int64_t limit) {
    const std::uint8_t* next = window.next;
    const std::uint8_t* const last = window.end - kFastWindowBytes; // last start taken
    const std::int64_t rowRoom = cursor.width - cursor.x;
    std::int64_t room = rowRoom < limit ? rowRoom : limit;
    const std::int64_t before = room;
    for (;;) {
        const unsigned count = next[0];
        const unsigned value = next[1];
        if (count != 0) {
            if (static_cast<std::int64_t>(count) > room) {
                break;
            }
            stretches.Run(count, value);
            next += 2;
            room -= count;
        } else {
            if (value < 3 || static_cast<std::int64_t>(value) > room) {
                break; // an escape, or a stretch cut at the row's end
            }
            stretches.Literal(value, next + 2);
            const unsigned bytes = fourBit ? (value + 1) / 2 : value;
            next += 2 + ((bytes + 1) & ~1u);
            room -= value;
        }
        if (next > last) {
            break;
        }
    }
    window.next = next;
    cursor.x += before - room;
    cursor.cleared = stretches.Finish();
}

// The fast loop from the write position on, with the stores `painter` wants
// (Painter::kGathers).
template <typename Painter>
void FastCommandsFor(Window& window, RunCursor& cursor, const Painter& painter, bool fourBit) {
    if (static_cast<std::size_t>(window.end - window.next) < kFastWindowBytes) {
        return;
    }
    if constexpr (Painter::kGathers) {
        IndexBuffer indices;
        GatheredStretches<Painter> stretches{painter, cursor.cleared, indices.bytes, indices.bytes,
                                             fourBit};
        FastCommands(window, cursor, stretches, fourBit, kSpanPixels);
    } else {
        PaintedStretches<Painter> stretches{painter, cursor.cleared};
        FastCommands(window, cursor, stretches, fourBit, cursor.width);
    }
}

// Runs `painter` over the commands of `stream`, as DecodeRunLengths. The painter
// has Run(target, fits, value): `fits` (> 0) pixels of `value` at `target`;
// Literal(target, fits, literal, held): the first `fits` (> 0) pixels of the
// stretch at `literal`, of which the window holds `held` bytes from there on;
// and, as Painter::kGathers says, Span(target, indices, count): `count` (> 0)
// pixels of the palette indices at `indices`, one byte each, written exactly;
// or FastRun(target, count, value) and FastLiteral(target, count, literal) as
// Run and Literal, with `literal` holding at least kFastLiteralReach bytes.
template <typename Painter>
bool DecodeWith(PictureStream& stream, bool fourBit, Painter& painter, std::uint8_t* pixels,
                std::int32_t width, std::int32_t height, std::size_t rowBytes) {
    RunCursor cursor{pixels, rowBytes, width, 0, 0, height, pixels, pixels};
    std::uint8_t* const last = pixels + rowBytes * static_cast<std::size_t>(height);
    Window window{stream, stream.next, stream.end};
    bool complete = true;
    // Whether a refill for the fast loop can still bring more of the file.
    bool moreToRead = true;
    while (cursor.y < height) {
        if (cursor.x < width) {
            // Clears what the position passed over, so that the fast loop may
            // start at it.
            std::size_t fits;
            Reach(cursor, 0, fits);
            if (moreToRead &&
                static_cast<std::size_t>(window.end - window.next) < kFastWindowBytes) {
                moreToRead = window.Want(kFastWindowBytes);
            }
            FastCommandsFor(window, cursor, painter, fourBit);
        }
        if (!window.Want(2)) {
            complete = false; // ended with rows still ahead and no end-of-bitmap
            break;
        }
        const unsigned count = window.next[0];
        const unsigned value = window.next[1];
        window.next += 2;
        if (count > 0) {
            if (cursor.x < width) {
                std::size_t fits;
                std::uint8_t* target = Reach(cursor, count, fits);
                painter.Run(target, fits, value);
            }
            continue;
        }
        if (value == kRleEndOfLine) {
            MoveTo(cursor, cursor.y + 1, 0);
        } else if (value == kRleEndOfBitmap) {
            break;
        } else if (value == kRleDelta) {
            if (!window.Want(2)) {
                complete = false;
                break;
            }
            const std::int64_t right = window.next[0];
            const std::int64_t up = window.next[1];
            window.next += 2;
            MoveTo(cursor, cursor.y + up, cursor.x + right);
        } else { // a literal stretch of `value` pixels, padded to a 16-bit boundary
            const std::size_t bytes = fourBit ? (value + 1) / 2 : value;
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            // The padding of the very last stretch may be missing from the file.
            if (!window.Want(padded) && !window.Want(bytes)) {
                complete = false;
                break;
            }
            const std::uint8_t* literal = window.next;
            const std::size_t held = static_cast<std::size_t>(window.end - literal);
            window.next += held < padded ? bytes : padded;
            if (cursor.x < width) {
                std::size_t fits;
                std::uint8_t* target = Reach(cursor, value, fits);
                painter.Literal(target, fits, literal, held);
            }
        }
    }
    stream.next = window.next;
    if (!complete) {
        return false;
    }
    std::memset(cursor.cleared, 0, static_cast<std::size_t>(last - cursor.cleared));
    return true;
}

} // namespace
} // namespace run_lengths
