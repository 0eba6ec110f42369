// Forced into the exit handler's source for its test (exit_handler_test.cpp):
// the system's calls it makes, here stand-ins of the test's own that the test
// scripts, with a clock that moves only when the handler sleeps.
#pragma once

#include <windows.h>

#define EnumDisplaySettingsA StandInEnumDisplaySettingsA
#define ChangeDisplaySettingsA StandInChangeDisplaySettingsA
#define ChangeDisplaySettingsExA StandInChangeDisplaySettingsExA
#define GetTickCount StandInGetTickCount
#define Sleep StandInSleep

BOOL WINAPI StandInEnumDisplaySettingsA(LPCSTR device, DWORD modeNumber, DEVMODEA* mode);
LONG WINAPI StandInChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
LONG WINAPI StandInChangeDisplaySettingsExA(LPCSTR device, DEVMODEA* mode, HWND window, DWORD flags,
                                            LPVOID parameter);
DWORD WINAPI StandInGetTickCount();
void WINAPI StandInSleep(DWORD milliseconds);
