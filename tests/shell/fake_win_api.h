// A scriptable stand-in for the window-system layer and the scene, linked into
// the shell tests in place of the real ones. Every call is written to one
// ordered log; each operation's result, the message-box answers and the
// message queue are set by the test.
#pragma once

#include "win_api.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace fake {

// Handles the fake hands out by default; the log names them W, DC, RC.
HMODULE ModuleHandle();
HICON IconHandle();
HCURSOR CursorHandle();
HWND WindowHandle();
HDC DeviceHandle();
HGLRC ContextHandle();
HANDLE TimerHandle(); // the log names it T
HWND DesktopHandle(); // GetDesktopWindow's by default; the log names it D

// One message as the window system delivers it.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// One step of what PeekMessageA finds, taken from the front of the queue.
struct QueueEntry {
    enum Kind {
        kPosted, // PeekMessageA takes this message and returns TRUE
        kSent,   // delivered to the window procedure inside PeekMessageA, which goes on
        kEmpty,  // nothing pending: PeekMessageA returns FALSE
        kWake,   // what follows comes while the program waits: a wait for a
                 // timer or a message ends for it (PeekMessageA passes over it)
    };
    Kind kind;
    Message message;
};
QueueEntry Posted(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
QueueEntry Sent(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
QueueEntry Empty();
QueueEntry Wake();

// A display device EnumDisplayDevicesA lists, and its corner on the desktop.
struct DisplayDevice {
    std::string name;
    DWORD flags;
    LONG x;
    LONG y;
};

struct State {
    // The display devices, in the system's order; none by default.
    std::vector<DisplayDevice> displayDevices;
    // Results of the operations.
    ATOM registerClass;
    LONG changeDisplaySettings; // for a mode record; restoring always succeeds
    HWND createWindow;
    HDC getDC;
    int choosePixelFormat;
    BOOL setPixelFormat;
    HGLRC createContext;
    BOOL makeCurrent;    // wglMakeCurrent with a context
    BOOL releaseCurrent; // wglMakeCurrent with NULL
    BOOL deleteContext;
    int releaseDC;
    BOOL destroyWindow;
    LRESULT defWindowProc;
    std::deque<int> messageBoxAnswers; // IDOK once they run out
    bool initScene;
    std::deque<bool> drawScene; // true once they run out
    int screenWidth;            // GetSystemMetrics
    int screenHeight;
    // What GetClientRect gives: the size the window was made with (or given by
    // SetWindowPos) less these, as a frame and caption would take.
    int frameWidth;
    int frameHeight;
    bool swapIntervalOffered; // whether wglGetProcAddress finds wglSwapIntervalEXT
    BOOL swapInterval;        // what wglSwapIntervalEXT returns
    HANDLE createTimer;       // CreateWaitableTimerExA without flags
    HANDLE createFineTimer;   // CreateWaitableTimerExA with the high-resolution flag
    // Other programs' windows: IsWindow finds them (as it finds W), and
    // GetClientRect gives W's size, theirs, or FALSE for any other.
    HWND desktopWindow; // what GetDesktopWindow returns
    std::map<HWND, RECT> otherWindows;

    // The performance counter: it stands still except where the script moves
    // it. Each SwapBuffers moves it by the next of frameTicks (the frame's
    // cost; by steadyFrameTicks once they run out), and a wait for the timer
    // moves it on to the timer's due time.
    LONGLONG counterFrequency;
    LONGLONG counter;
    std::deque<LONGLONG> frameTicks;
    LONGLONG steadyFrameTicks;
    LONGLONG timerDue; // the counter's value when the timer is due

    // The message queue. PostQuitMessage puts WM_QUIT before the next kEmpty,
    // as a quit message comes before the queue reports itself empty.
    std::deque<QueueEntry> queue;
    // Messages sent to the window procedure from inside the named call, once.
    std::map<std::string, std::vector<Message>> sendDuring;

    // What the calls were given.
    std::vector<std::string> log;
    WNDPROC windowProc; // from the registered class record
    WNDCLASSA windowClass;
    std::string className;
    DEVMODEA mode;
    PIXELFORMATDESCRIPTOR chosenDescriptor;
    PIXELFORMATDESCRIPTOR setDescriptor;
    int outerWidth; // the window's size, from CreateWindowExA or SetWindowPos
    int outerHeight;
    HWND createParent;
    HMENU createMenu;
    HINSTANCE createInstance;
    void* createParameter;
};

extern State state;

// Back to a machine on which every operation succeeds and the queue is empty.
void Reset();

// The log entries from the first one that starts with `prefix` to the end.
std::vector<std::string> LogFrom(const std::string& prefix);

} // namespace fake
