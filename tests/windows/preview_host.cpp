// The screen saver settings' preview window for the Wine tests: a console
// program that opens a 320 x 240 window titled "Preview host" and prints its
// handle in decimal on stdout. Then it takes a line at a time on stdin:
// "child" prints the class and client size of its first child window
// ("OpenGl 320x240"), or "none"; any other line, or the end, destroys the
// window, and it prints "destroyed" once it has gone.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

const char kClassName[] = "PreviewHost";

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Answers "child" lines until another line or the end comes, then asks the
// window to close.
DWORD WINAPI TakeCommands(void* parameter) {
    HWND window = static_cast<HWND>(parameter);
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr && std::strncmp(line, "child", 5) == 0) {
        HWND child = GetWindow(window, GW_CHILD);
        char className[64] = {};
        RECT client = {};
        if (child != nullptr && GetClassNameA(child, className, sizeof className) > 0 &&
            GetClientRect(child, &client)) {
            std::printf("%s %ldx%ld\n", className, static_cast<long>(client.right),
                        static_cast<long>(client.bottom));
        } else {
            std::printf("none\n");
        }
        std::fflush(stdout);
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
}

} // namespace

int main() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass)) {
        return 1;
    }
    RECT outer = {0, 0, 320, 240};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExA(0, kClassName, "Preview host",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    std::fflush(stdout);
    CreateThread(nullptr, 0, TakeCommands, window, 0, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    std::printf("destroyed\n");
    std::fflush(stdout);
    return 0;
}
