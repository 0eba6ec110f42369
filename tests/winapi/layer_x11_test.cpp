// The SDL layer on a real X server, used the way the shell uses it: messages
// from inside the calls, the GL context, display modes, close requests,
// minimising, keys, message boxes and SIGTERM. Run by with_xvfb.sh.
// gtest before Xlib, whose None and Bool macros clash with its names.
#include <gtest/gtest.h>

#include "display_guardian.h"
#include "fullscreen_answer.h"
#include "win_api.h"

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// The seam for a thread that cannot start: while set, the process's next
// pthread_create fails as it does without memory or threads left (EAGAIN).
std::atomic<bool> failNextThreadStart{false};

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    if (failNextThreadStart.exchange(false)) {
        return EAGAIN;
    }
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return next(thread, attributes, start, argument);
}

namespace {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<Received> received;
bool refuseScreenSaver = true;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back({message, wParam, lParam});
    if (message == WM_SYSCOMMAND && (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) &&
        refuseScreenSaver) {
        return 0;
    }
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

PIXELFORMATDESCRIPTOR ProgramDescriptor() {
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 16;
    descriptor.cDepthBits = 16;
    return descriptor;
}

const DWORD kWindowed = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
const DWORD kFullscreen = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

bool HasMessage(UINT message, WPARAM wParam) {
    for (const Received& r : received) {
        if (r.message == message && r.wParam == wParam) {
            return true;
        }
    }
    return false;
}

std::vector<UINT> MessagesOf(const std::vector<UINT>& interesting) {
    std::vector<UINT> out;
    for (const Received& r : received) {
        for (UINT m : interesting) {
            if (r.message == m) {
                out.push_back(m);
            }
        }
    }
    return out;
}

// How long anything the X server or SDL does may take before a test gives up:
// generous, for a slow or busy machine; every wait ends as soon as its event.
constexpr Uint32 kPatienceMs = 60000;
constexpr Uint32 kPumpPauseMs = 2;

// Runs the shell's loop (without drawing) until `done`, for at most
// kPatienceMs. Returns whether `done` came; a WM_QUIT taken sets *quitCode.
bool PumpUntil(const std::function<bool()>& done, int* quitCode = nullptr) {
    const Uint32 deadline = SDL_GetTicks() + kPatienceMs;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                if (quitCode) {
                    *quitCode = static_cast<int>(message.wParam);
                }
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (done()) {
            return true;
        }
        if (SDL_TICKS_PASSED(SDL_GetTicks(), deadline)) {
            return false;
        }
        SDL_Delay(kPumpPauseMs);
    }
}

// Takes every message the X server has sent so far: a round trip makes sure
// that everything it sent in answer to earlier requests has arrived.
void TakePendingMessages(Display* display) {
    XSync(display, False);
    PumpUntil([] { return true; });
}

// xdotool with plain XTEST on the focused window (see the display notes).
void Xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class LayerOnX : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA windowClass = {};
            windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
            windowClass.lpfnWndProc = RecordingProc;
            windowClass.hInstance = GetModuleHandleA(nullptr);
            windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
            windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            windowClass.lpszClassName = "OpenGl";
            ASSERT_NE(RegisterClassA(&windowClass), 0);
            registered = true;
        }
    }

    void SetUp() override {
        received.clear();
        refuseScreenSaver = true;
    }

    void TearDown() override {
        if (fullscreen) {
            ChangeDisplaySettingsA(nullptr, 0);
            ShowCursor(TRUE);
        }
        if (context) {
            EXPECT_TRUE(wglMakeCurrent(dc, nullptr));
            EXPECT_TRUE(wglDeleteContext(context));
        }
        if (dc) {
            EXPECT_EQ(ReleaseDC(window, dc), 1);
        }
        if (window) {
            EXPECT_TRUE(DestroyWindow(window));
        }
        int quitCode = -1;
        PumpUntil([] { return true; }, &quitCode); // drains a pending quit
    }

    // Creation as the shell does it, up to a current context (not shown yet).
    void Create(DWORD style, const PIXELFORMATDESCRIPTOR& descriptor = ProgramDescriptor()) {
        fullscreen = (style & WS_POPUP) != 0;
        if (fullscreen) {
            ShowCursor(FALSE);
        }
        window = CreateWindowExA(WS_EX_APPWINDOW, "OpenGl", "Tembrolis Ombrel2001", style, 0, 0,
                                 640, 480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        dc = GetDC(window);
        ASSERT_NE(dc, nullptr);
        const int format = ChoosePixelFormat(dc, &descriptor);
        ASSERT_NE(format, 0);
        ASSERT_TRUE(SetPixelFormat(dc, format, &descriptor));
        context = wglCreateContext(dc);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(wglMakeCurrent(dc, context));
    }

    void Show() {
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        SetFocus(window);
    }

    void Open(DWORD style = kWindowed) {
        Create(style);
        if (!HasFatalFailure()) {
            Show();
            // The window is up once SDL has taken the focus it asked for.
            SDL_Window* shown = SDL_GL_GetCurrentWindow();
            ASSERT_TRUE(PumpUntil([shown] { return SDL_GetKeyboardFocus() == shown; }));
        }
    }

    SDL_SysWMinfo WindowInfo() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        EXPECT_TRUE(SDL_GetWindowWMInfo(SDL_GL_GetCurrentWindow(), &info));
        return info;
    }

    // Opens the window and gives it the keyboard focus with the pointer on it,
    // as real key presses need; the messages up to here are forgotten.
    void OpenForKeys() {
        Open();
        ASSERT_FALSE(HasFatalFailure());
        const std::string id = std::to_string(WindowInfo().info.x11.window);
        Xdotool("mousemove --window " + id + " 20 20 windowfocus --sync " + id);
        received.clear();
    }

    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    bool fullscreen = false;
};

TEST_F(LayerOnX, CreationShowingAndDestructionSendTheirMessages) {
    Create(kWindowed);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0].message, static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(received[1].message, static_cast<UINT>(WM_SIZE));
    EXPECT_EQ(received[1].lParam, (480 << 16) | 640); // no frame without a window manager

    received.clear();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    Show();
    const std::vector<UINT> shown = MessagesOf({WM_SHOWWINDOW, WM_ACTIVATE, WM_SIZE, WM_SETFOCUS});
    EXPECT_EQ(shown, (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SIZE, WM_SETFOCUS}));
    for (const Received& r : received) {
        if (r.message == WM_ACTIVATE) {
            EXPECT_EQ(LOWORD(r.wParam), WA_ACTIVE);
            EXPECT_EQ(HIWORD(r.wParam), 0);
        }
    }
    EXPECT_TRUE(HasMessage(WM_SYSCOMMAND, SC_SCREENSAVE));
    EXPECT_TRUE(HasMessage(WM_SYSCOMMAND, SC_MONITORPOWER));
    EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << "refused, so it stays off";
    TakePendingMessages(WindowInfo().info.x11.display);

    received.clear();
    EXPECT_TRUE(wglMakeCurrent(dc, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
    context = nullptr;
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(MessagesOf({WM_DESTROY}).size(), 1u);
    EXPECT_FALSE(DestroyWindow(window)) << "a destroyed window is gone";
    EXPECT_EQ(GetDC(window), nullptr);
    window = nullptr;
    dc = nullptr;
}

TEST_F(LayerOnX, AScreenSaverNobodyRefusesIsAllowed) {
    refuseScreenSaver = false;
    Open();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(LayerOnX, TheContextIsDoubleBufferedCompatibilityGl) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(SDL_GL_GetCurrentContext(), nullptr);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::strstr(version, "Compatibility"), nullptr) << version;
    int doubleBuffer = 0;
    int depth = 0;
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    EXPECT_EQ(doubleBuffer, 1);
    EXPECT_GE(depth, 16);
    // Immediate mode works and the back buffer is what gets shown.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(SwapBuffers(dc));

    EXPECT_TRUE(wglMakeCurrent(dc, nullptr));
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

// Another program's window, as a screen saver is handed one: made on a
// connection of the test's own.
class ForeignWindow {
  public:
    ForeignWindow(unsigned width, unsigned height) : display(XOpenDisplay(nullptr)) {
        if (display == nullptr) {
            return;
        }
        id = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0,
                                 BlackPixel(display, DefaultScreen(display)));
        XMapWindow(display, id);
        XSync(display, False);
    }
    ~ForeignWindow() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    HWND handle() const { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }
    Display* display;
    Window id = 0;
};

bool HasSize(int width, int height) {
    for (const Received& r : received) {
        if (r.message == WM_SIZE && LOWORD(r.lParam) == width && HIWORD(r.lParam) == height) {
            return true;
        }
    }
    return false;
}

TEST_F(LayerOnX, OtherProgramsWindowsAreFoundAndMeasuredAndOnlyWindowsCount) {
    ForeignWindow host(300, 200);
    ASSERT_NE(host.display, nullptr);
    EXPECT_TRUE(IsWindow(host.handle()));
    RECT client = {};
    EXPECT_TRUE(GetClientRect(host.handle(), &client));
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(GetDesktopWindow()),
              DefaultRootWindow(host.display));

    const Pixmap pixmap = XCreatePixmap(host.display, host.id, 8, 8,
                                        DefaultDepth(host.display, DefaultScreen(host.display)));
    XSync(host.display, False);
    const HWND notWindows[] = {reinterpret_cast<HWND>(static_cast<std::uintptr_t>(pixmap)),
                               reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1ffffff0))};
    for (HWND notWindow : notWindows) {
        EXPECT_FALSE(IsWindow(notWindow));
        EXPECT_FALSE(GetClientRect(notWindow, &client));
        EXPECT_EQ(CreateWindowExA(0, "OpenGl", "Tembrolis Ombrel2001", WS_CHILD | WS_VISIBLE, 0, 0,
                                  300, 200, notWindow, nullptr, GetModuleHandleA(nullptr), nullptr),
                  nullptr);
    }
    XFreePixmap(host.display, pixmap);
}

TEST_F(LayerOnX, AChildOfAnotherProgramsWindowDrawsInItFollowsItsSizeAndEndsWithIt) {
    ForeignWindow host(300, 200);
    ASSERT_NE(host.display, nullptr);
    window = CreateWindowExA(0, "OpenGl", "Tembrolis Ombrel2001",
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 300,
                             200, host.handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(MessagesOf({WM_CREATE, WM_SIZE}), (std::vector<UINT>{WM_CREATE, WM_SIZE}));
    EXPECT_TRUE(HasSize(300, 200));
    dc = GetDC(window);
    const PIXELFORMATDESCRIPTOR descriptor = ProgramDescriptor();
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &descriptor), &descriptor));
    context = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    ShowWindow(window, SW_SHOW);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(SwapBuffers(dc));
    // What was drawn is in the window itself.
    XImage* image = XGetImage(host.display, host.id, 150, 100, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, 0x00FF00u);
    XDestroyImage(image);

    XResizeWindow(host.display, host.id, 400, 250);
    XSync(host.display, False);
    EXPECT_TRUE(PumpUntil([] { return HasSize(400, 250); }));
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(host.display, host.id, &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsViewable) << "the layer hid another program's window";

    // Destroyed while a frame is on its way: the errors that frame meets end
    // nothing, and WM_DESTROY comes.
    XDestroyWindow(host.display, host.id);
    XSync(host.display, False);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(dc);
    EXPECT_TRUE(PumpUntil([] { return HasMessage(WM_DESTROY, 0); }));
    EXPECT_EQ(GetDC(window), nullptr) << "the window is gone with its host";
    EXPECT_FALSE(IsWindow(window));
    window = nullptr;
    dc = nullptr;
}

TEST_F(LayerOnX, PixelFormatsThatCannotBeMetAreRefusedAndOthersAreMade) {
    Create(kWindowed);
    ASSERT_FALSE(HasFatalFailure());
    PIXELFORMATDESCRIPTOR colourIndex = ProgramDescriptor();
    colourIndex.iPixelType = 1;
    PIXELFORMATDESCRIPTOR noGl = ProgramDescriptor();
    noGl.dwFlags = PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
    EXPECT_EQ(ChoosePixelFormat(dc, &colourIndex), 0);
    EXPECT_EQ(ChoosePixelFormat(dc, &noGl), 0);
    EXPECT_EQ(ChoosePixelFormat(nullptr, &noGl), 0);
    EXPECT_EQ(wglCreateContext(nullptr), nullptr);
    EXPECT_FALSE(wglMakeCurrent(nullptr, context));
}

TEST_F(LayerOnX, AnotherPixelFormatRemakesTheHiddenWindowWithIt) {
    PIXELFORMATDESCRIPTOR withStencil = ProgramDescriptor();
    withStencil.cColorBits = 24;
    withStencil.cStencilBits = 8;
    Create(kWindowed, withStencil);
    ASSERT_FALSE(HasFatalFailure());
    int stencil = 0;
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    EXPECT_GE(stencil, 8);
}

TEST_F(LayerOnX, ACloseRequestArrivesAsTheCloseCommandAndThenWmClose) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    received.clear();
    SDL_SysWMinfo info = WindowInfo();
    Display* display = info.info.x11.display;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = info.info.x11.window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, info.info.x11.window, False, NoEventMask, &event);
    XFlush(display);

    int quitCode = -1;
    ASSERT_TRUE(PumpUntil([&] { return quitCode != -1; }, &quitCode));
    EXPECT_EQ(quitCode, 0);
    EXPECT_EQ(MessagesOf({WM_SYSCOMMAND, WM_CLOSE}), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE}));
    EXPECT_TRUE(HasMessage(WM_SYSCOMMAND, SC_CLOSE));
    TakePendingMessages(display);
    EXPECT_EQ(MessagesOf({WM_CLOSE}).size(), 1u) << "one request, one WM_CLOSE";
    EXPECT_NE(GetDC(window), nullptr) << "WM_CLOSE answered by the procedure keeps the window";
}

TEST_F(LayerOnX, SigtermArrivesAsWmClose) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    received.clear();
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    int quitCode = -1;
    ASSERT_TRUE(PumpUntil([&] { return quitCode != -1; }, &quitCode));
    EXPECT_EQ(MessagesOf({WM_SYSCOMMAND, WM_CLOSE}), (std::vector<UINT>{WM_CLOSE}));
}

TEST_F(LayerOnX, UnmappingMinimisesAndMappingRestores) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    SDL_SysWMinfo info = WindowInfo();
    received.clear();
    XUnmapWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
    auto activatedWith = [](int minimisedFlag) {
        for (const Received& r : received) {
            if (r.message == WM_ACTIVATE && (HIWORD(r.wParam) != 0) == (minimisedFlag != 0)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(PumpUntil([&] { return activatedWith(1); }));
    bool sizeZero = false;
    for (const Received& r : received) {
        sizeZero |= r.message == WM_SIZE && r.wParam == SIZE_MINIMIZED && r.lParam == 0;
    }
    EXPECT_TRUE(sizeZero);

    received.clear();
    XMapWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
    ASSERT_TRUE(PumpUntil([&] { return activatedWith(0) && HasMessage(WM_SIZE, SIZE_RESTORED); }));
    for (const Received& r : received) {
        if (r.message == WM_SIZE) {
            EXPECT_EQ(r.lParam, (480 << 16) | 640);
        }
    }
}

struct KeyMessage {
    UINT message;
    WPARAM code;
    LPARAM lParam; // checked where it is not kAnyLParam
};
const LPARAM kAnyLParam = -1;

TEST_F(LayerOnX, KeysArriveWithTheirVirtualKeyCodes) {
    OpenForKeys();
    ASSERT_FALSE(HasFatalFailure());
    Xdotool("key KP_Add minus a F10 keydown alt key x keyup alt");
    // lParam: repeat count 1; bit 29 Alt held, bit 30 down before, bit 31 going up.
    const std::vector<KeyMessage> expected = {
        {WM_KEYDOWN, VK_ADD, 0x00000001},       {WM_KEYUP, VK_ADD, 0xC0000001},
        {WM_KEYDOWN, VK_OEM_MINUS, 0x00000001}, {WM_KEYUP, VK_OEM_MINUS, 0xC0000001},
        {WM_KEYDOWN, 'A', 0x00000001},          {WM_KEYUP, 'A', 0xC0000001},
        {WM_SYSKEYDOWN, 0x79, 0x00000001}, // F10 is a system key without Alt
        {WM_SYSKEYUP, 0x79, 0xC0000001},        {WM_SYSKEYDOWN, VK_MENU, kAnyLParam},
        {WM_SYSKEYDOWN, 'X', 0x20000001},       {WM_SYSKEYUP, 'X', 0xE0000001},
        {WM_SYSKEYUP, VK_MENU, kAnyLParam},
    };
    auto keys = [] {
        std::vector<KeyMessage> out;
        for (const Received& r : received) {
            if (r.message >= WM_KEYDOWN && r.message <= WM_SYSKEYUP && r.message != WM_CHAR) {
                out.push_back({r.message, r.wParam, r.lParam});
            }
        }
        return out;
    };
    ASSERT_TRUE(PumpUntil([&] { return keys().size() >= expected.size(); }));
    const std::vector<KeyMessage> got = keys();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].message, expected[i].message) << i;
        EXPECT_EQ(got[i].code, expected[i].code) << i;
        if (expected[i].lParam != kAnyLParam) {
            EXPECT_EQ(got[i].lParam, expected[i].lParam) << i;
        }
    }
}

TEST_F(LayerOnX, AltF4IsTheCloseCommand) {
    OpenForKeys();
    ASSERT_FALSE(HasFatalFailure());
    Xdotool("key F4"); // without Alt it is an ordinary key
    Xdotool("key alt+F4");
    int quitCode = -1;
    ASSERT_TRUE(PumpUntil([] { return HasMessage(WM_CLOSE, 0); }, &quitCode));
    EXPECT_EQ(
        MessagesOf({WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}),
        (std::vector<UINT>{WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}));
    EXPECT_TRUE(HasMessage(WM_KEYDOWN, 0x73));
    EXPECT_TRUE(HasMessage(WM_SYSKEYDOWN, 0x73));
    EXPECT_TRUE(HasMessage(WM_SYSCOMMAND, SC_CLOSE));
}

TEST_F(LayerOnX, AHeldKeyRepeatsAndGoesUpWhenTheWindowLosesFocus) {
    OpenForKeys();
    ASSERT_FALSE(HasFatalFailure());
    SDL_SysWMinfo info = WindowInfo();
    Xdotool("keydown Left");
    auto repeats = [] {
        int count = 0;
        for (const Received& r : received) {
            // After the first, each WM_KEYDOWN says the key was down already.
            count += r.message == WM_KEYDOWN && r.wParam == VK_LEFT &&
                     (count == 0) == ((r.lParam & (1 << 30)) == 0);
        }
        return count;
    };
    EXPECT_TRUE(PumpUntil([&] { return repeats() >= 3; })) << "auto-repeat";
    EXPECT_FALSE(HasMessage(WM_KEYUP, VK_LEFT));
    XUnmapWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
    EXPECT_TRUE(PumpUntil([] { return HasMessage(WM_KEYUP, VK_LEFT); }));
    Xdotool("keyup Left");
}

// A burst of key events as SDL queues them after a stall, all before the
// program looks at its queue once: every one must arrive, in order. 513 is one
// past the queue the layer once had; 70,000 is past SDL's own queue.
enum class Tail { UpReleased, EscPressed };

struct FloodCase {
    const char* name;
    int taps;  // Left and Right taps, alternating, two events each
    Tail tail; // Up held around the taps, or an Esc press after them
};

void PrintTo(const FloodCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyFlood : public LayerOnX, public testing::WithParamInterface<FloodCase> {};

struct KeyEvent {
    bool down;
    SDL_Keycode key;
    SDL_Scancode scancode;
    WPARAM code; // the virtual-key code it must arrive with
};

const KeyEvent kUpDown = {true, SDLK_UP, SDL_SCANCODE_UP, VK_UP};
const KeyEvent kUpUp = {false, SDLK_UP, SDL_SCANCODE_UP, VK_UP};
const KeyEvent kEscDown = {true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE};
const KeyEvent kLeftDown = {true, SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT};
const KeyEvent kRightDown = {true, SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT};

std::vector<KeyEvent> Burst(const FloodCase& c) {
    std::vector<KeyEvent> burst;
    if (c.tail == Tail::UpReleased) {
        burst.push_back(kUpDown);
    }
    for (int tap = 0; tap < c.taps; ++tap) {
        KeyEvent key = tap % 2 == 0 ? kLeftDown : kRightDown;
        burst.push_back(key);
        key.down = false;
        burst.push_back(key);
    }
    burst.push_back(c.tail == Tail::UpReleased ? kUpUp : kEscDown);
    return burst;
}

TEST_P(KeyFlood, EveryKeyArrivesInOrder) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<KeyEvent> burst = Burst(GetParam());
    const Uint32 windowId = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    received.clear();
    for (const KeyEvent& key : burst) {
        SDL_Event event = {};
        event.type = key.down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = windowId;
        event.key.state = key.down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key.key;
        event.key.keysym.scancode = key.scancode;
        SDL_PushEvent(&event);
    }
    MSG taken;
    while (PeekMessageA(&taken, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&taken);
    }

    std::vector<Received> keys;
    for (const Received& r : received) {
        if (r.message == WM_KEYDOWN || r.message == WM_KEYUP) {
            keys.push_back(r);
        }
    }
    ASSERT_EQ(keys.size(), burst.size());
    EXPECT_EQ(keys.back().message, burst.back().down ? WM_KEYDOWN : WM_KEYUP);
    EXPECT_EQ(keys.back().wParam, burst.back().code) << "the last key";
    for (std::size_t i = 0; i < burst.size(); ++i) {
        const UINT expected = burst[i].down ? WM_KEYDOWN : WM_KEYUP;
        if (keys[i].message != expected || keys[i].wParam != burst[i].code) {
            ADD_FAILURE() << "key message " << i << " is out of order";
            break;
        }
    }
}

// clang-format off
const FloodCase kFloods[] = {
    {"LastReleaseKeptAfter514Events", 256, Tail::UpReleased},
    {"EscKeptAfter513Events", 256, Tail::EscPressed},
    {"LastReleaseKeptAfter40002Events", 20000, Tail::UpReleased},
    {"EscKeptAfter40001Events", 20000, Tail::EscPressed},
    {"OrderKeptPastSdlsOwnQueue", 35000, Tail::UpReleased},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Bursts, KeyFlood, testing::ValuesIn(kFloods),
                         [](const testing::TestParamInfo<FloodCase>& param) {
                             return std::string(param.param.name);
                         });

// Answers the box titled `caption` with `key` once it is up: found in the
// window tree and holding the input focus (which only a mapped window can
// take), for at most about kPatienceMs.
std::thread AnswerBox(const std::string& caption, const std::string& key) {
    const std::string tries = std::to_string(kPatienceMs / 50);
    const std::string script =
        "for i in $(seq " + tries + "); do id=$(xwininfo -root -tree | awk 'index($0, \"\\\"" +
        caption +
        "\\\"\") {print $1; exit}'); [ -n \"$id\" ] && xdotool mousemove --window $id 10 10 "
        "windowfocus --sync $id >/dev/null 2>&1 && break; sleep 0.05; done; "
        "xdotool key " +
        key + " >/dev/null 2>&1";
    return std::thread([script] { std::system(script.c_str()); });
}

TEST(MessageBoxOnX, ReturnAnswersTheFirstButtonAndEscapeOnlyCloses) {
    struct BoxCase {
        UINT type;
        const char* key;
        int answer;
    };
    const BoxCase cases[] = {
        {MB_YESNO | MB_ICONEXCLAMATION, "Return", IDYES},
        {MB_YESNO | MB_ICONEXCLAMATION, "Escape Return", IDYES}, // Escape ignored
        {MB_OK | MB_ICONERROR, "Return", IDOK},
        {MB_OK | MB_ICONERROR, "Escape", IDOK},
    };
    int n = 0;
    for (const BoxCase& box : cases) {
        const std::string caption = "Layer box " + std::to_string(++n);
        std::thread answer = AnswerBox(caption, box.key);
        EXPECT_EQ(MessageBoxA(nullptr, "This FullScreen Mode Is Not Supported.", caption.c_str(),
                              box.type),
                  box.answer)
            << caption;
        answer.join();
    }
}

// Runs on a 640 x 480 screen, where the mode is offered, and on 1024 x 768,
// where it is not.
TEST_F(LayerOnX, DisplayModeOnlyAnOfferedSizeIsTakenAndTheWindowRunsInIt) {
    ASSERT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    const bool offered = desktop.w == 640 && desktop.h == 480;

    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    mode.dmBitsPerPel = 16;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG result = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
    EXPECT_EQ(result, offered ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE);
    if (result != DISP_CHANGE_SUCCESSFUL) {
        return;
    }
    Open(kFullscreen);
    ASSERT_FALSE(HasFatalFailure());
    SDL_Window* sdlWindow = SDL_GL_GetCurrentWindow();
    EXPECT_NE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdlWindow, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    fullscreen = false;
}

// Asks for the 640 x 480 mode; false (with a failure) where it is not offered.
bool TakeFullscreenMode() {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG result = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
    EXPECT_EQ(result, DISP_CHANGE_SUCCESSFUL);
    return result == DISP_CHANGE_SUCCESSFUL;
}

// The X server's own view of a window: where it is on the root and its size.
struct XGeometry {
    int x;
    int y;
    int width;
    int height;
};

XGeometry GeometryOf(const SDL_SysWMinfo& info) {
    XWindowAttributes attributes;
    XSync(info.info.x11.display, False);
    XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
    return {attributes.x, attributes.y, attributes.width, attributes.height};
}

// Without a window manager nobody answers SDL's request to make the shown
// window fullscreen, and SDL would wait for an answer: the layer gives it in
// the manager's place. The window must end exactly where it was made, with the
// same messages as any show; a windowed window is left alone.
TEST_F(LayerOnX, WithoutAWindowManagerTheLayerAnswersTheFullscreenRequest) {
    ASSERT_TRUE(TakeFullscreenMode());
    const int answersBefore = LayerFullscreenAnswersGiven();
    Create(kFullscreen);
    ASSERT_FALSE(HasFatalFailure());
    received.clear();
    Show();
    EXPECT_EQ(LayerFullscreenAnswersGiven(), answersBefore + 1);
    EXPECT_EQ(MessagesOf({WM_SHOWWINDOW, WM_ACTIVATE, WM_SIZE, WM_SETFOCUS}),
              (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SIZE, WM_SETFOCUS}));
    // The moves reach SDL as events; none may become a message.
    TakePendingMessages(WindowInfo().info.x11.display);
    int sizes = 0;
    for (const Received& r : received) {
        if (r.message == WM_SIZE) {
            ++sizes;
            EXPECT_EQ(r.lParam, (480 << 16) | 640);
        }
    }
    EXPECT_EQ(sizes, 1);
    const XGeometry geometry = GeometryOf(WindowInfo());
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 640);
    EXPECT_EQ(geometry.height, 480);
    int x = -1;
    int y = -1;
    SDL_GetWindowPosition(SDL_GL_GetCurrentWindow(), &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_NE(SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
}

// Leaving the mode takes the window out of SDL's fullscreen, which asks the
// (absent) window manager again: the layer answers that request too, and the
// window stays where it was, no longer fullscreen.
TEST_F(LayerOnX, WithoutAWindowManagerTheLayerAnswersTheRequestToLeaveFullscreen) {
    ASSERT_TRUE(TakeFullscreenMode());
    Open(kFullscreen);
    ASSERT_FALSE(HasFatalFailure());
    const int answersBefore = LayerFullscreenAnswersGiven();
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(LayerFullscreenAnswersGiven(), answersBefore + 1);
    const XGeometry geometry = GeometryOf(WindowInfo());
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(LayerOnX, AWindowedShowNeedsNoAnswer) {
    const int answersBefore = LayerFullscreenAnswersGiven();
    Open(kWindowed);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(LayerFullscreenAnswersGiven(), answersBefore);
}

// Run by CTest on a server of its own: a window manager answers SDL itself, so
// the layer must not; the window still ends fullscreen, covering the screen.
TEST_F(LayerOnX, DISABLED_UnderAWindowManagerTheManagerAnswers) {
    const pid_t manager = fork();
    ASSERT_GE(manager, 0);
    if (manager == 0) {
        execlp("openbox", "openbox", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The manager is in charge once it redirects the root window's children.
    Display* probe = XOpenDisplay(nullptr);
    ASSERT_NE(probe, nullptr);
    bool managed = false;
    const Uint32 deadline = SDL_GetTicks() + kPatienceMs;
    while (!managed && !SDL_TICKS_PASSED(SDL_GetTicks(), deadline)) {
        XWindowAttributes root;
        XGetWindowAttributes(probe, DefaultRootWindow(probe), &root);
        managed = (root.all_event_masks & SubstructureRedirectMask) != 0;
        if (!managed) {
            SDL_Delay(kPumpPauseMs);
        }
    }
    XCloseDisplay(probe);
    ASSERT_TRUE(managed) << "openbox did not start";

    ASSERT_TRUE(TakeFullscreenMode());
    const int answersBefore = LayerFullscreenAnswersGiven();
    Open(kFullscreen);
    EXPECT_EQ(LayerFullscreenAnswersGiven(), answersBefore);
    // The manager answers at its own pace.
    SDL_Window* shown = SDL_GL_GetCurrentWindow();
    EXPECT_TRUE(PumpUntil([shown] {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(shown, &width, &height);
        return width == 640 && height == 480;
    })) << "the window never came to cover the 640 x 480 screen";
    kill(manager, SIGTERM);
    waitpid(manager, nullptr, 0);
}

// Run on its own by CTest, which expects the process to end by SIGILL: the
// handler that gives the desktop its mode back must pass the signal on, not
// swallow it or hang.
TEST_F(LayerOnX, DISABLED_FatalSignalWhileFullscreen) {
    ASSERT_TRUE(TakeFullscreenMode());
    Open(kFullscreen);
    ASSERT_FALSE(HasFatalFailure());
    std::raise(SIGILL); // one that sanitizers leave alone
    ADD_FAILURE() << "still running after SIGILL";
}

// A guardian that does not answer in time (here because another client holds
// the server grabbed) is let go, and a thread of its own collects it once it
// ends; where that thread cannot start, the show goes on without it.
TEST(GuardianOnX, WhenItsCollectingThreadCannotStartTheShowGoesOn) {
    Display* grabber = XOpenDisplay(nullptr);
    ASSERT_NE(grabber, nullptr);
    XGrabServer(grabber);
    XSync(grabber, False);
    failNextThreadStart = true;
    EXPECT_EQ(GuardianSwitchMode(0, 800, 600), ModeSwitch::kRefused);
    EXPECT_FALSE(failNextThreadStart) << "no thread was started";
    failNextThreadStart = false;
    XUngrabServer(grabber);
    XCloseDisplay(grabber);
}

// Without any display: registration fails (the shell's first failure) and a
// message box falls back to one line on stderr.
TEST(NoDisplay, RegistrationFailsAndBoxesGoToStderr) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "SDL already runs on a display in this process";
    }
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = "OpenGl";
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Program Will Now Close.", "Error", MB_OK | MB_ICONERROR), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Program Will Now Close.\n");
}

} // namespace
