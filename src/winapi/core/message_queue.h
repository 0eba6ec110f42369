// The posted messages of the thread, oldest first, and the quit message that
// comes once they are taken. The messages are a ring in a buffer that doubles
// whenever it is full; the layer that owns a queue frees its buffer.
#pragma once

#include "win_api.h"

struct MessageQueue {
    MSG* messages;
    int capacity;
    int head; // index of the oldest
    int count;
    bool quitPosted;
    int quitCode;
};

// Queues a message stamped `time`; without memory for it, it is dropped.
void QueuePost(MessageQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
               DWORD time);
// Drops the queued messages of `window`, keeping the others in order.
void QueuePurge(MessageQueue& queue, HWND window);
// The oldest message into `message`, else WM_QUIT (stamped `time`) once posted;
// false when there is neither. With `remove`, what was handed out is taken.
bool QueueTake(MessageQueue& queue, MSG* message, bool remove, DWORD time);
// Asks for WM_QUIT with `exitCode` once the queue is empty.
void QueuePostQuit(MessageQueue& queue, int exitCode);
