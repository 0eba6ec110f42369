// The fake window-system layer: records every call and answers as scripted.
#include "fake_win_api.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace fake {

// Plays the part of the window system for the shell: the fakes return answers a test has placed in
// the shared `state`, and nearly all the logged text is built from their arguments in call order.
// RegisterClassA captures the window procedure, which then receives scripted messages in three
// ways: during calls such as ShowWindow, straight from PeekMessageA, or through DispatchMessageA.
// Time is simulated too, since the counter moves on only when buffers are swapped or a wait runs
// to its due time. Reset has to come before a run, because it fills in the answers that let the
// startup succeed.
State state;

namespace {

// The integer only becomes a pointer-shaped token. It is compared and named but must never be
// dereferenced.
template <typename Handle> Handle MakeHandle(std::uintptr_t value) {
    return reinterpret_cast<Handle>(value);
}

// Taking uintmax_t lets flags, message numbers and pointer values share one conversion. Digits
// come out in lower case, so 0x5EED is logged as "0x5eed", and expected log lines must be written
// that way.
std::string Hex(std::uintmax_t value) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%jx", value);
    return text;
}

// Gives the handles a test meets most a short fixed name and falls back to hex for the rest, so
// the module handle appears as "0x1000". A wrong handle passed by the shell therefore changes the
// log text.
std::string Name(const void* handle) {
    if (handle == nullptr) {
        return "null";
    }
    if (handle == WindowHandle()) {
        return "W";
    }
    if (handle == DeviceHandle()) {
        return "DC";
    }
    if (handle == ContextHandle()) {
        return "RC";
    }
    if (handle == TimerHandle()) {
        return "T";
    }
    if (handle == DesktopHandle()) {
        return "D";
    }
    return Hex(reinterpret_cast<std::uintptr_t>(handle));
}

// A null pointer gives the bare word null, while a string with that content would appear in
// quotes, so the two stay distinct in the log.
std::string Quoted(const char* text) {
    return text == nullptr ? "null" : "\"" + std::string(text) + "\"";
}

// A resource name given as a number (MAKEINTRESOURCEA) or as text.
std::string Resource(const char* name) {
    // A numeric resource is a 16-bit number stored in the pointer itself and must not be read as
    // text. IDI_APPLICATION, for example, is logged as "32512", and a null pointer as "0".
    std::uintptr_t value = reinterpret_cast<std::uintptr_t>(name);
    return value <= 0xFFFF ? std::to_string(value) : Quoted(name);
}

void Log(const std::string& entry) {
    state.log.push_back(entry);
}

// Calls the window procedure directly, as Windows does for a sent message, so the shell's loop
// never sees it. Without a registered class the test fails here instead of calling through a null
// pointer.
void Deliver(const Message& message) {
    if (state.windowProc == nullptr) {
        ADD_FAILURE() << "a message was sent before a window class was registered";
        return;
    }
    state.windowProc(WindowHandle(), message.message, message.wParam, message.lParam);
}

// Sends the messages scripted for the named call to the window procedure.
void SendDuring(const std::string& call) {
    auto found = state.sendDuring.find(call);
    if (found == state.sendDuring.end()) {
        return;
    }
    // The script is copied out and erased before anything is delivered, because the window
    // procedure may call a fake that comes back into SendDuring. A nested call of the same name
    // then finds nothing, so each script plays once, and the loop runs over a vector that no
    // handler can change.
    std::vector<Message> messages = found->second;
    state.sendDuring.erase(found);
    for (const Message& message : messages) {
        Deliver(message);
    }
}

} // namespace

HMODULE ModuleHandle() {
    return MakeHandle<HMODULE>(0x1000);
}
HICON IconHandle() {
    return MakeHandle<HICON>(0x1100);
}
HCURSOR CursorHandle() {
    return MakeHandle<HCURSOR>(0x1200);
}
HWND WindowHandle() {
    return MakeHandle<HWND>(0x2000);
}
HDC DeviceHandle() {
    return MakeHandle<HDC>(0x3000);
}
HGLRC ContextHandle() {
    return MakeHandle<HGLRC>(0x4000);
}

HANDLE TimerHandle() {
    return MakeHandle<HANDLE>(0x7000);
}
HWND DesktopHandle() {
    return MakeHandle<HWND>(0x8000);
}

// A message that PeekMessageA returns to the shell, which must dispatch it for the window
// procedure to see it.
QueueEntry Posted(UINT message, WPARAM wParam, LPARAM lParam) {
    return {QueueEntry::kPosted, {message, wParam, lParam}};
}
// A message that PeekMessageA delivers itself before it looks further down the queue. The shell's
// loop gets no MSG for it.
QueueEntry Sent(UINT message, WPARAM wParam, LPARAM lParam) {
    return {QueueEntry::kSent, {message, wParam, lParam}};
}
// Makes one PeekMessageA call return FALSE, which gives the loop one idle pass.
QueueEntry Empty() {
    return {QueueEntry::kEmpty, {0, 0, 0}};
}
// Ends a MsgWaitForMultipleObjectsEx early if it stands at the front of the queue. PeekMessageA
// just drops it and goes on.
QueueEntry Wake() {
    return {QueueEntry::kWake, {0, 0, 0}};
}

// Assigning a new State first clears the log, the queue and all scripts left by an earlier test.
// The lines after it then set the answers of a run without failures, so a test has to change only
// the one it is about.
void Reset() {
    state = State();
    state.registerClass = 0xC001;
    state.changeDisplaySettings = DISP_CHANGE_SUCCESSFUL;
    state.createWindow = WindowHandle();
    state.getDC = DeviceHandle();
    // Any nonzero format means success. The number turns up again in the SetPixelFormat log entry,
    // which shows whether the shell passed on what it was given.
    state.choosePixelFormat = 7;
    state.setPixelFormat = TRUE;
    state.createContext = ContextHandle();
    state.makeCurrent = TRUE;
    // Kept apart from makeCurrent so that a test can let the context be made current and still
    // have its release fail.
    state.releaseCurrent = TRUE;
    state.deleteContext = TRUE;
    state.releaseDC = 1;
    state.destroyWindow = TRUE;
    state.defWindowProc = 0x5EED;
    state.initScene = true;
    state.screenWidth = 1920;
    state.screenHeight = 1080;
    state.frameWidth = 0;
    state.frameHeight = 0;
    state.outerWidth = 0;
    state.outerHeight = 0;
    state.swapIntervalOffered = true;
    state.swapInterval = TRUE;
    state.createTimer = TimerHandle();
    state.createFineTimer = TimerHandle();
    state.desktopWindow = DesktopHandle();
    // At this rate one tick lasts 100 ns, the same unit as a timer's due time, so a wait of 166667
    // units is also 166667 ticks.
    state.counterFrequency = 10000000; // as on most Windows machines
    state.counter = 1000000000;        // anywhere: only differences count
    state.steadyFrameTicks = 0;
    state.timerDue = 0;
    state.windowProc = nullptr;
    std::memset(&state.windowClass, 0, sizeof(state.windowClass));
    std::memset(&state.mode, 0, sizeof(state.mode));
    std::memset(&state.chosenDescriptor, 0, sizeof(state.chosenDescriptor));
    std::memset(&state.setDescriptor, 0, sizeof(state.setDescriptor));
    state.createParent = nullptr;
    state.createMenu = nullptr;
    state.createInstance = nullptr;
    state.createParameter = nullptr;
}

// Returns the log from the first entry that begins with the prefix through to the end, or nothing
// if no entry does. An entry shorter than the prefix cannot match, and an empty prefix returns the
// whole log.
std::vector<std::string> LogFrom(const std::string& prefix) {
    for (std::size_t i = 0; i < state.log.size(); ++i) {
        if (state.log[i].compare(0, prefix.size(), prefix) == 0) {
            return std::vector<std::string>(state.log.begin() + static_cast<std::ptrdiff_t>(i),
                                            state.log.end());
        }
    }
    return {};
}

} // namespace fake

using fake::Log;
using fake::state;

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    Log("GetModuleHandleA(" + fake::Quoted(moduleName) + ")");
    return fake::ModuleHandle();
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    Log("LoadIconA(" + fake::Name(instance) + ", " + fake::Resource(iconName) + ")");
    return fake::IconHandle();
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    Log("LoadCursorA(" + fake::Name(instance) + ", " + fake::Resource(cursorName) + ")");
    return fake::CursorHandle();
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    Log("RegisterClassA(" + fake::Quoted(windowClass->lpszClassName) + ")");
    state.windowClass = *windowClass;
    // The copied structure still points at the caller's text, so the name is also kept as a string
    // of its own. It stays readable after the caller's buffer is gone.
    state.className = windowClass->lpszClassName ? windowClass->lpszClassName : "";
    // A scripted failure leaves the window procedure unset, so any message delivered afterwards is
    // reported as a test failure.
    if (state.registerClass != 0) {
        state.windowProc = windowClass->lpfnWndProc;
    }
    return state.registerClass;
}

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    // A null mode asks for the desktop's own settings back. That succeeds whatever answer is
    // scripted, and state.mode still holds the last mode requested.
    if (mode == nullptr) {
        Log("ChangeDisplaySettingsA(null, " + std::to_string(flags) + ")");
        return DISP_CHANGE_SUCCESSFUL;
    }
    state.mode = *mode;
    Log("ChangeDisplaySettingsA(" + std::to_string(mode->dmPelsWidth) + "x" +
        std::to_string(mode->dmPelsHeight) + "x" + std::to_string(mode->dmBitsPerPel) + ", " +
        std::to_string(flags) + ")");
    return state.changeDisplaySettings;
}

LONG WINAPI ChangeDisplaySettingsExA(LPCSTR deviceName, DEVMODEA* mode, HWND, DWORD flags, void*) {
    Log("ChangeDisplaySettingsExA(" + fake::Quoted(deviceName) + ", " +
        (mode == nullptr
             ? std::string("null")
             : std::to_string(mode->dmPelsWidth) + "x" + std::to_string(mode->dmPelsHeight)) +
        ", " + std::to_string(flags) + ")");
    // As in ChangeDisplaySettingsA, the scripted answer applies only to a real mode change. The
    // log entry gives just width and height, so the colour depth has to be read from state.mode.
    if (mode == nullptr) {
        return DISP_CHANGE_SUCCESSFUL;
    }
    state.mode = *mode;
    return state.changeDisplaySettings;
}

BOOL WINAPI EnumDisplayDevicesA(LPCSTR, DWORD index, DISPLAY_DEVICEA* device, DWORD) {
    // Running past the scripted list returns FALSE, which is how a caller's enumeration loop
    // learns that there are no more devices.
    if (index >= state.displayDevices.size()) {
        return FALSE;
    }
    const fake::DisplayDevice& wanted = state.displayDevices[index];
    // DeviceName is a fixed array, so a longer scripted name is cut to fit and still terminated.
    std::snprintf(device->DeviceName, sizeof device->DeviceName, "%s", wanted.name.c_str());
    device->StateFlags = wanted.flags;
    return TRUE;
}

// Finds a device by its exact name and fills in only its position, with dmFields saying so. A null
// or unknown name gives FALSE and leaves the mode untouched.
BOOL WINAPI EnumDisplaySettingsA(LPCSTR deviceName, DWORD, DEVMODEA* mode) {
    for (const fake::DisplayDevice& device : state.displayDevices) {
        if (deviceName != nullptr && device.name == deviceName) {
            mode->dmFields = DM_POSITION;
            mode->dmPosition.x = device.x;
            mode->dmPosition.y = device.y;
            return TRUE;
        }
    }
    return FALSE;
}

int WINAPI ShowCursor(BOOL show) {
    Log("ShowCursor(" + std::to_string(show) + ")");
    // Stands for the display count that Windows returns: hiding from the initial 0 gives -1,
    // showing again gives 0. No count is kept between calls.
    return show ? 0 : -1;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, void* parameter) {
    Log("CreateWindowExA(" + fake::Hex(exStyle) + ", " + fake::Quoted(className) + ", " +
        fake::Quoted(windowName) + ", " + fake::Hex(style) + ", " + std::to_string(x) + ", " +
        std::to_string(y) + ", " + std::to_string(width) + ", " + std::to_string(height) + ")");
    state.createParent = parent;
    state.createMenu = menu;
    state.createInstance = instance;
    state.createParameter = parameter;
    // The size has to be stored before the creation messages go out, because a handler may ask
    // GetClientRect for it while CreateWindowExA is still running.
    state.outerWidth = width;
    state.outerHeight = height;
    // A creation scripted to fail sends no messages. Otherwise they arrive before the shell has
    // received the window handle, as they do on Windows.
    if (state.createWindow != nullptr) {
        fake::SendDuring("CreateWindowExA");
    }
    return state.createWindow;
}

HWND WINAPI GetDesktopWindow() {
    Log("GetDesktopWindow()");
    return state.desktopWindow;
}

// The fake window counts as valid regardless of creation or destruction. Any other window is valid
// only if the test has entered it in otherWindows.
BOOL WINAPI IsWindow(HWND window) {
    Log("IsWindow(" + fake::Name(window) + ")");
    return window != nullptr &&
                   (window == fake::WindowHandle() || state.otherWindows.count(window) != 0)
               ? TRUE
               : FALSE;
}

BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
    Log("GetClientRect(" + fake::Name(window) + ")");
    if (rect == nullptr) {
        return FALSE;
    }
    // The client area is the outer size less the frame. With an outer size of 656 x 519 and a
    // frame of 16 x 39, for example, the shell sees 640 x 480.
    if (window != nullptr && window == fake::WindowHandle()) {
        *rect =
            RECT{0, 0, state.outerWidth - state.frameWidth, state.outerHeight - state.frameHeight};
        return TRUE;
    }
    const auto other = state.otherWindows.find(window);
    if (other == state.otherWindows.end()) {
        return FALSE;
    }
    *rect = other->second;
    return TRUE;
}

HDC WINAPI GetDC(HWND window) {
    Log("GetDC(" + fake::Name(window) + ")");
    return state.getDC;
}

int WINAPI ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* descriptor) {
    Log("ChoosePixelFormat(" + fake::Name(deviceContext) + ")");
    // Copied by value so that a test can inspect it after the call. The descriptor given to
    // SetPixelFormat is kept separately, which allows the two to be compared.
    state.chosenDescriptor = *descriptor;
    return state.choosePixelFormat;
}

BOOL WINAPI SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    Log("SetPixelFormat(" + fake::Name(deviceContext) + ", " + std::to_string(format) + ")");
    state.setDescriptor = *descriptor;
    return state.setPixelFormat;
}

HGLRC WINAPI wglCreateContext(HDC deviceContext) {
    Log("wglCreateContext(" + fake::Name(deviceContext) + ")");
    return state.createContext;
}

BOOL WINAPI wglMakeCurrent(HDC deviceContext, HGLRC renderContext) {
    Log("wglMakeCurrent(" + fake::Name(deviceContext) + ", " + fake::Name(renderContext) + ")");
    // A null context means release, which has its own scripted answer.
    return renderContext != nullptr ? state.makeCurrent : state.releaseCurrent;
}

BOOL WINAPI wglDeleteContext(HGLRC renderContext) {
    Log("wglDeleteContext(" + fake::Name(renderContext) + ")");
    return state.deleteContext;
}

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Log("SetWindowPos(" + fake::Name(window) + ", " + fake::Name(insertAfter) + ", " +
        std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(cx) + ", " +
        std::to_string(cy) + ", " + fake::Hex(flags) + ")");
    // With SWP_NOSIZE Windows ignores cx and cy, so the stored size must stand. Otherwise later
    // GetClientRect calls would report a size the window never took.
    if ((flags & SWP_NOSIZE) == 0) {
        state.outerWidth = cx;
        state.outerHeight = cy;
    }
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND window, int showCommand) {
    Log("ShowWindow(" + fake::Name(window) + ", " + std::to_string(showCommand) + ")");
    fake::SendDuring("ShowWindow");
    return FALSE;
}

BOOL WINAPI SetForegroundWindow(HWND window) {
    Log("SetForegroundWindow(" + fake::Name(window) + ")");
    fake::SendDuring("SetForegroundWindow");
    return TRUE;
}

HWND WINAPI SetFocus(HWND window) {
    Log("SetFocus(" + fake::Name(window) + ")");
    fake::SendDuring("SetFocus");
    return nullptr;
}

BOOL WINAPI PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax,
                         UINT removeFlags) {
    // The usual call, taking any message off the queue, gets a short log entry. Any other filter
    // or flag is written out, so a departure from it shows in the log.
    if (window == nullptr && filterMin == 0 && filterMax == 0 && removeFlags == PM_REMOVE) {
        Log("PeekMessageA");
    } else {
        Log("PeekMessageA(" + fake::Name(window) + ", " + std::to_string(filterMin) + ", " +
            std::to_string(filterMax) + ", " + std::to_string(removeFlags) + ")");
    }
    // One call may use up several entries. From Sent, Wake, Posted it delivers the first, drops
    // the second and returns the third.
    for (;;) {
        // A script has to end the loop itself. If it does not, the test fails and WM_QUIT is
        // returned, since a loop that waits for a quit would otherwise never finish.
        if (state.queue.empty()) {
            ADD_FAILURE() << "the message script ran out; ending the loop with WM_QUIT";
            *message = MSG{};
            message->message = WM_QUIT;
            message->wParam = 0xDEAD;
            return TRUE;
        }
        // The entry is copied and removed before it is acted on, because a window procedure called
        // below may change the queue, for instance through PostQuitMessage.
        fake::QueueEntry entry = state.queue.front();
        state.queue.pop_front();
        switch (entry.kind) {
        case fake::QueueEntry::kEmpty:
            return FALSE;
        case fake::QueueEntry::kWake:
            break;
        case fake::QueueEntry::kSent:
            fake::Deliver(entry.message);
            break;
        case fake::QueueEntry::kPosted:
            *message = MSG{};
            // WM_QUIT belongs to the thread and not to a window, so its handle is null.
            message->hwnd = entry.message.message == WM_QUIT ? nullptr : fake::WindowHandle();
            message->message = entry.message.message;
            message->wParam = entry.message.wParam;
            message->lParam = entry.message.lParam;
            return TRUE;
        }
    }
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    Log("TranslateMessage(" + fake::Hex(message->message) + ")");
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    Log("DispatchMessageA(" + fake::Hex(message->message) + ")");
    if (state.windowProc == nullptr) {
        ADD_FAILURE() << "a message was dispatched before a window class was registered";
        return 0;
    }
    // Returns the window procedure's own result and uses the handle in the message, whereas
    // Deliver supplies the fake window's handle.
    return state.windowProc(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Log("DefWindowProcA(" + fake::Name(window) + ", " + fake::Hex(message) + ", " +
        fake::Hex(wParam) + ", " + fake::Hex(static_cast<std::uintptr_t>(lParam)) + ")");
    return state.defWindowProc;
}

void WINAPI PostQuitMessage(int exitCode) {
    Log("PostQuitMessage(" + std::to_string(exitCode) + ")");
    // Windows hands out WM_QUIT only once the posted messages are used up, so it goes in just
    // before the first idle pass. A queue of A, Empty, B becomes A, WM_QUIT, Empty, B; with no
    // Empty in it, the quit goes to the end.
    auto firstEmpty = state.queue.begin();
    while (firstEmpty != state.queue.end() && firstEmpty->kind != fake::QueueEntry::kEmpty) {
        ++firstEmpty;
    }
    state.queue.insert(firstEmpty, fake::Posted(WM_QUIT, static_cast<WPARAM>(exitCode)));
}

BOOL WINAPI SwapBuffers(HDC deviceContext) {
    Log("SwapBuffers(" + fake::Name(deviceContext) + ")");
    // Swapping is what makes a frame take time. Scripted durations are used up first, one per
    // swap, and after them each swap costs steadyFrameTicks, which Reset sets to 0.
    if (state.frameTicks.empty()) {
        state.counter += state.steadyFrameTicks;
    } else {
        state.counter += state.frameTicks.front();
        state.frameTicks.pop_front();
    }
    return TRUE;
}

int WINAPI ReleaseDC(HWND window, HDC deviceContext) {
    Log("ReleaseDC(" + fake::Name(window) + ", " + fake::Name(deviceContext) + ")");
    return state.releaseDC;
}

BOOL WINAPI DestroyWindow(HWND window) {
    Log("DestroyWindow(" + fake::Name(window) + ")");
    return state.destroyWindow;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Log("MessageBoxA(" + fake::Name(owner) + ", " + fake::Quoted(text) + ", " +
        fake::Quoted(caption) + ", " + fake::Hex(type) + ")");
    // Answers are given in the order scripted. Once they run out, each box is answered with OK.
    if (state.messageBoxAnswers.empty()) {
        return IDOK;
    }
    int answer = state.messageBoxAnswers.front();
    state.messageBoxAnswers.pop_front();
    return answer;
}

int WINAPI GetSystemMetrics(int index) {
    Log("GetSystemMetrics(" + std::to_string(index) + ")");
    return index == SM_CXSCREEN ? state.screenWidth : index == SM_CYSCREEN ? state.screenHeight : 0;
}

namespace fake {
namespace {

// Reached only through the pointer that wglGetProcAddress returns, as an extension function is
// with a real driver.
BOOL WINAPI SwapIntervalExt(int interval) {
    Log("wglSwapIntervalEXT(" + std::to_string(interval) + ")");
    return state.swapInterval;
}

} // namespace
} // namespace fake

PROC WINAPI wglGetProcAddress(LPCSTR name) {
    Log("wglGetProcAddress(" + fake::Quoted(name) + ")");
    // Returns null if the extension is switched off, as a driver without it would, and for any
    // other name.
    if (!state.swapIntervalOffered || std::string(name) != "wglSwapIntervalEXT") {
        return nullptr;
    }
    // The step through a plain void function pointer keeps compilers such as GCC from warning
    // about a cast between unlike function types.
    return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(&fake::SwapIntervalExt));
}

// Reads the simulated clock without moving it or logging, so the shell may read it any number of
// times without changing a test's outcome.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    count->QuadPart = state.counter;
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = state.counterFrequency;
    return TRUE;
}

HANDLE WINAPI CreateWaitableTimerExA(LPSECURITY_ATTRIBUTES attributes, LPCSTR name, DWORD flags,
                                     DWORD access) {
    Log("CreateWaitableTimerExA(" + fake::Name(attributes) + ", " + fake::Quoted(name) + ", " +
        fake::Hex(flags) + ", " + fake::Hex(access) + ")");
    // The two kinds of timer have separate answers, so a test can refuse the high-resolution one
    // and still grant the ordinary one.
    return flags == CREATE_WAITABLE_TIMER_HIGH_RESOLUTION ? state.createFineTimer
                                                          : state.createTimer;
}

BOOL WINAPI SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG period,
                             PTIMERAPCROUTINE completion, void* argument, BOOL resume) {
    Log("SetWaitableTimer(" + fake::Name(timer) + ", " + std::to_string(dueTime->QuadPart) + ", " +
        std::to_string(period) + ", " + (completion ? "routine" : "null") + ", " +
        fake::Name(argument) + ", " + std::to_string(resume) + ")");
    // Relative due times only, in 100-ns units; rounded up to whole counter ticks.
    const LONGLONG units = -dueTime->QuadPart;
    // Adding 9999999 before the division does the rounding up, so the timer is never due early. At
    // 3000000 ticks a second, 5 units are 1.5 ticks and become 2; at the default frequency, units
    // and ticks are equal.
    state.timerDue = state.counter + (units * state.counterFrequency + 9999999) / 10000000;
    return TRUE;
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* objects, DWORD milliseconds,
                                         DWORD wakeMask, DWORD flags) {
    Log("MsgWaitForMultipleObjectsEx(" + std::to_string(count) + ", " +
        (count == 1 ? fake::Name(objects[0]) : std::string("?")) + ", " + fake::Hex(milliseconds) +
        ", " + fake::Hex(wakeMask) + ", " + fake::Hex(flags) + ")");
    // Messages that the script has come during this wait end it before the
    // timer is due, and the timer stays set; else the wait runs to the due time.
    if (!state.queue.empty() && state.queue.front().kind == fake::QueueEntry::kWake) {
        // The wake is used up and the clock stays where it is. For a wait on one handle, the
        // result one above WAIT_OBJECT_0 means that input arrived and not that the timer fired.
        state.queue.pop_front();
        return WAIT_OBJECT_0 + 1;
    }
    // Jumps straight to the due time, so tests wait no real time. A due time already past leaves
    // the clock alone, which keeps it from running backwards.
    if (state.timerDue > state.counter) {
        state.counter = state.timerDue;
    }
    return WAIT_OBJECT_0;
}

#ifdef _WIN32
// On Windows the shell calls these through the import table, by the __imp_
// pointers that the system's import libraries would supply. Pointing them at
// the fakes keeps the system's own functions out of the test.
#if defined(__i386__)
#define FAKE_IMPORT(name, argumentBytes)                                                           \
    extern "C" {                                                                                   \
    decltype(&name) fakeImport_##name __asm__("__imp__" #name "@" #argumentBytes) = &name;         \
    }
#else
// Defines a pointer variable whose linker symbol is the import name, initialised with the fake's
// address. Only 32-bit x86 names carry the argument byte count, so it goes unused here.
#define FAKE_IMPORT(name, argumentBytes)                                                           \
    extern "C" {                                                                                   \
    decltype(&name) fakeImport_##name __asm__("__imp_" #name) = &name;                             \
    }
#endif
// The number is the size of the arguments on 32-bit x86, four bytes for each parameter here:
// CreateWindowExA has twelve, hence 48. It is part of the symbol there, so a wrong count would
// define a name the shell does not look for. A newly added fake needs its own line in this list.
FAKE_IMPORT(GetModuleHandleA, 4)
FAKE_IMPORT(LoadIconA, 8)
FAKE_IMPORT(LoadCursorA, 8)
FAKE_IMPORT(RegisterClassA, 4)
FAKE_IMPORT(ChangeDisplaySettingsA, 8)
FAKE_IMPORT(ChangeDisplaySettingsExA, 20)
FAKE_IMPORT(EnumDisplayDevicesA, 16)
FAKE_IMPORT(EnumDisplaySettingsA, 12)
FAKE_IMPORT(ShowCursor, 4)
FAKE_IMPORT(CreateWindowExA, 48)
FAKE_IMPORT(GetDC, 4)
FAKE_IMPORT(GetDesktopWindow, 0)
FAKE_IMPORT(IsWindow, 4)
FAKE_IMPORT(GetClientRect, 8)
FAKE_IMPORT(ChoosePixelFormat, 8)
FAKE_IMPORT(SetPixelFormat, 12)
FAKE_IMPORT(wglCreateContext, 4)
FAKE_IMPORT(wglMakeCurrent, 8)
FAKE_IMPORT(wglDeleteContext, 4)
FAKE_IMPORT(ShowWindow, 8)
FAKE_IMPORT(SetWindowPos, 28)
FAKE_IMPORT(SetForegroundWindow, 4)
FAKE_IMPORT(SetFocus, 4)
FAKE_IMPORT(PeekMessageA, 20)
FAKE_IMPORT(TranslateMessage, 4)
FAKE_IMPORT(DispatchMessageA, 4)
FAKE_IMPORT(DefWindowProcA, 16)
FAKE_IMPORT(PostQuitMessage, 4)
FAKE_IMPORT(SwapBuffers, 4)
FAKE_IMPORT(ReleaseDC, 8)
FAKE_IMPORT(DestroyWindow, 4)
FAKE_IMPORT(MessageBoxA, 16)
FAKE_IMPORT(GetSystemMetrics, 4)
FAKE_IMPORT(wglGetProcAddress, 4)
FAKE_IMPORT(MsgWaitForMultipleObjectsEx, 20)
// Of the kernel's calls, the shell uses only the counter and the timer's,
// which the test program's own code never calls.
FAKE_IMPORT(QueryPerformanceCounter, 4)
FAKE_IMPORT(QueryPerformanceFrequency, 4)
FAKE_IMPORT(CreateWaitableTimerExA, 16)
FAKE_IMPORT(SetWaitableTimer, 24)

#endif
