// The program entry: answers --help, --version and a mistaken command line, or
// else hands the options to the main loop, marks the show active, runs it and
// ends the process with the exit code. Words not beginning with '-' are
// ignored. On Linux, closed standard descriptors are first opened on /dev/null,
// and --root takes the window the screen saver daemon names. On Windows, under
// a name ending in ".scr" the program is a screen saver and takes a saver's
// arguments instead. A text that cannot be written ends the program with 1 and
// a line on stderr.
#include "command_line.h"
#ifdef _WIN32
#include "desktop_mode_at_exit.h"
#include "saver_arguments.h"
#endif
#include "main_loop.h"
#include "program_name.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Exit codes of --help and --version.
constexpr int kTextPrinted = 0;
constexpr int kTextNotPrinted = 1;
// What a text that could not be written reports on stderr, as GNU programs
// do: this and the system's reason.
constexpr const char* kWriteErrorLine = TEMBROLIS_PROGRAM_NAME ": write error: %s\n";

// Which of the program's two text streams a text goes to.
enum class Stream { kOutput, kError };

#ifdef _WIN32

// The program is a windowed one without a console of its own. The text goes
// to its standard output when it has one (redirected to a file or a pipe, or
// started by Wine from a terminal), else to the console of the command prompt
// that started it.
int PrintText(const char* text, Stream stream = Stream::kOutput) {
    HANDLE output = GetStdHandle(stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if ((output == nullptr || output == INVALID_HANDLE_VALUE) &&
        AttachConsole(ATTACH_PARENT_PROCESS)) {
        output = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    }
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        return kTextNotPrinted;
    }
    const DWORD length = static_cast<DWORD>(std::strlen(text));
    DWORD written = 0;
    const bool complete = WriteFile(output, text, length, &written, nullptr) && written == length;
    if (!complete && stream == Stream::kOutput) {
        char reason[256] = "";
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       GetLastError(), 0, reason, sizeof reason, nullptr);
        reason[std::strcspn(reason, "\r\n")] = '\0';
        char line[sizeof reason + 64];
        std::snprintf(line, sizeof line, kWriteErrorLine, reason);
        PrintText(line, Stream::kError);
    }
    return complete ? kTextPrinted : kTextNotPrinted;
}

// The show's figures are worked out for an x87 unit with all six exceptions
// masked, a 64-bit significand and rounding to nearest: control word 0x133F.
// Windows hands a program its own default (a 53-bit significand), so the word
// is set before anything else runs. The arithmetic itself runs on SSE2 on both
// architectures; the x87 unit is left for long double and the system's code.
void SetFloatingPointControl() {
#if defined(__i386__) || defined(__x86_64__)
    const unsigned short controlWord = 0x133F;
    __asm__ __volatile__("fldcw %0" : : "m"(controlWord));
#endif
}

#else

// The standard descriptors that were closed when the program started (bit n
// for descriptor n), before they were opened on /dev/null.
unsigned closedAtStart = 0;

// Writes the text to standard output or error; returns the exit code. A text
// for standard output that cannot be written all (a full disk, a closed
// pipe, standard output closed at the start) is reported on stderr.
int PrintText(const char* text, Stream stream = Stream::kOutput) {
    std::FILE* file = stream == Stream::kOutput ? stdout : stderr;
    if (stream == Stream::kOutput && (closedAtStart & (1u << STDOUT_FILENO)) != 0) {
        std::fprintf(stderr, kWriteErrorLine, std::strerror(EBADF));
        return kTextNotPrinted;
    }
    errno = 0;
    const bool complete = std::fputs(text, file) >= 0 && std::fflush(file) == 0;
    if (!complete && stream == Stream::kOutput) {
        std::fprintf(stderr, kWriteErrorLine, std::strerror(errno != 0 ? errno : EIO));
    }
    return complete ? kTextPrinted : kTextNotPrinted;
}

// A launcher may start the show with standard input, output or error closed.
// The first descriptor the show opened would then take that number, and its
// X connection would get whatever the show writes to stderr, after which it
// waits for ever for a reply. Each closed one is opened on /dev/null: opened
// in turn from 0, each gets the lowest free number, its own. Without
// /dev/null they stay closed. Which ones were closed is kept: --help or
// --version on a closed standard output is a text that was not written.
void OpenClosedStandardDescriptors(int, char**, char**) {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            closedAtStart |= 1u << descriptor;
            open("/dev/null", O_RDWR | O_NOCTTY);
        }
    }
}

// Run by the dynamic loader before the constructors of every library, so
// that nothing can be opened before it.
__attribute__((section(".preinit_array"), used)) void (*const openClosedStandardDescriptors)(
    int, char**, char**) = OpenClosedStandardDescriptors;

#endif

// Answers a command line that asks for no show: its text, or its mistake and
// the mistake's exit code. Returns only for a show, with its options.
ShowOptions AnswerCommandLine(int count, const char* const* arguments) {
    const CommandLine commandLine = ParseCommandLine(count, arguments);
    switch (commandLine.request) {
    case CommandLineRequest::kText:
        std::exit(PrintText(commandLine.text));
    case CommandLineRequest::kMistake:
        PrintText(commandLine.mistake, Stream::kError);
        std::exit(commandLine.exitCode);
    case CommandLineRequest::kShow:
        break;
    }
    return commandLine.options;
}

#ifdef _WIN32

constexpr int kSaverMistakeExitCode = 1;

// The program's own file, or an empty path when the system cannot tell it.
struct ProgramPath {
    char text[MAX_PATH + 1];
};
ProgramPath OwnPath() {
    ProgramPath path = {};
    const DWORD length = GetModuleFileNameA(nullptr, path.text, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        path.text[0] = '\0';
    }
    return path;
}

// Whether the program runs under a screen saver's name.
bool RunsAsSaver() {
    return IsSaverName(OwnPath().text);
}

// Windows starts a saver in a folder of its own choosing (System32, the
// settings' folder): the saver loads its pictures from beside itself.
void MoveBesideTheSaver() {
    ProgramPath path = OwnPath();
    char* lastSeparator = std::strrchr(path.text, '\\');
    if (lastSeparator != nullptr) {
        *lastSeparator = '\0';
        SetCurrentDirectoryA(path.text);
    }
}

// A screen saver's arguments: the show over the screen, the show inside the
// preview window, or the box that says there is nothing to set. Returns only
// for a show, with its options.
ShowOptions AnswerSaverArguments(int count, const char* const* arguments) {
    const SaverArguments saver = ParseSaverArguments(count, arguments);
    ShowOptions options = {};
    switch (saver.request) {
    case SaverRequest::kRun:
        options.saver = SaverRole::kFullscreen;
        MoveBesideTheSaver();
        break;
    case SaverRequest::kPreview:
        options.saver = SaverRole::kInWindow;
        options.hostWindow = saver.window;
        MoveBesideTheSaver();
        break;
    case SaverRequest::kSettings:
        MessageBoxA(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(saver.window)),
                    "This screen saver has no settings.", "Tembrolis", MB_OK | MB_ICONINFORMATION);
        std::exit(0);
    case SaverRequest::kMistake:
        PrintText("tembrolis: /p needs the window to draw the preview in\n", Stream::kError);
        std::exit(kSaverMistakeExitCode);
    }
    return options;
}

#else

constexpr int kNoSaverWindowExitCode = 1;

// --root draws into the window the screen saver daemon names in
// XSCREENSAVER_WINDOW; without one, into the root window (hostWindow 0).
void TakeSaverWindowFromEnvironment(ShowOptions& options) {
    if (options.saver != SaverRole::kInWindow || options.hostWindow != 0) {
        return;
    }
    const char* named = std::getenv("XSCREENSAVER_WINDOW");
    if (named == nullptr || named[0] == '\0') {
        return;
    }
    options.hostWindow = WindowIdIn(named);
    if (options.hostWindow == 0) {
        std::fprintf(stderr, "tembrolis: XSCREENSAVER_WINDOW names no window: '%.100s'\n", named);
        std::exit(kNoSaverWindowExitCode);
    }
}

#endif

} // namespace

#ifdef _WIN32
// The arguments come from the C runtime's split of the command line.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    SetFloatingPointControl();
    const ShowOptions options =
        RunsAsSaver() ? AnswerSaverArguments(__argc, __argv) : AnswerCommandLine(__argc, __argv);
    KeepDesktopModeForExit(options.monitor);
    mainLoop.isActive = kStoredTrue;
    RunMainLoop(options);
    std::exit(mainLoop.exitCode);
}
#else
int main(int argumentCount, char** arguments) {
    ShowOptions options = AnswerCommandLine(argumentCount, arguments);
    TakeSaverWindowFromEnvironment(options);
    mainLoop.isActive = kStoredTrue;
    RunMainLoop(options);
    std::exit(mainLoop.exitCode);
}
#endif
