// The message queue's ring: posting, purging and taking messages, and the
// quit message that follows them.
#include "message_queue.h"

#include <climits>
#include <cstdlib>

namespace {

const int kFirstQueueCapacity = 512;

// `index` counts from the oldest message and wraps at the buffer's end: with head 510 and capacity
// 512, index 3 is slot 1. The capacity must not be zero; index `count` is the first free slot
// while there is room.
MSG& QueuedAt(const MessageQueue& queue, int index) {
    return queue.messages[(queue.head + index) % queue.capacity];
}

// Doubles the queue's room, keeping the messages in order; false when there
// is no memory for it.
bool GrowQueue(MessageQueue& queue) {
    if (queue.capacity > INT_MAX / 2) {
        return false;
    }
    const int capacity = queue.capacity == 0 ? kFirstQueueCapacity : 2 * queue.capacity;
    MSG* messages = static_cast<MSG*>(std::malloc(sizeof(MSG) * static_cast<size_t>(capacity)));
    if (messages == nullptr) {
        return false;
    }
    // Copying by age unwraps the ring, so the oldest lands in slot 0 and head restarts there; the
    // old buffer must live until this is done.
    for (int i = 0; i < queue.count; ++i) {
        messages[i] = QueuedAt(queue, i);
    }
    std::free(queue.messages);
    queue.messages = messages;
    queue.capacity = capacity;
    queue.head = 0;
    return true;
}

} // namespace

void QueuePost(MessageQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
               DWORD time) {
    // A zeroed queue has count and capacity both 0, so the first post allocates before QueuedAt
    // divides by the capacity.
    if (queue.count == queue.capacity && !GrowQueue(queue)) {
        return; // out of memory: nothing can hold it
    }
    MSG& slot = QueuedAt(queue, queue.count);
    slot = MSG{};
    slot.hwnd = window;
    slot.message = message;
    slot.wParam = wParam;
    slot.lParam = lParam;
    slot.time = time;
    ++queue.count;
}

void QueuePurge(MessageQueue& queue, HWND window) {
    int kept = 0;
    for (int i = 0; i < queue.count; ++i) {
        const MSG message = QueuedAt(queue, i);
        if (message.hwnd != window) {
            // `kept` never passes `i`, so compacting in place overwrites only slots already read.
            QueuedAt(queue, kept) = message;
            ++kept;
        }
    }
    queue.count = kept;
}

bool QueueTake(MessageQueue& queue, MSG* message, bool remove, DWORD time) {
    if (queue.count > 0) {
        *message = QueuedAt(queue, 0);
        if (remove) {
            queue.head = (queue.head + 1) % queue.capacity;
            --queue.count;
        }
        return true;
    }
    // Reached only with no message queued, so one posted after the quit request still comes first.
    if (queue.quitPosted) {
        *message = MSG{};
        message->message = WM_QUIT;
        message->wParam = static_cast<WPARAM>(queue.quitCode);
        message->time = time;
        if (remove) {
            queue.quitPosted = false;
        }
        return true;
    }
    return false;
}

void QueuePostQuit(MessageQueue& queue, int exitCode) {
    // A second request before the quit is taken just replaces the exit code.
    queue.quitPosted = true;
    queue.quitCode = exitCode;
}
