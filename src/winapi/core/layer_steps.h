// The few steps that differ between the layers, which the common half calls
// down into. Every layer (sdl/, web/) defines each of them; a build links one
// layer, so they are plain functions, found when the program is linked.
#pragma once

#include "message_queue.h"
#include "waitable_timers.h"
#include "win_api.h"
#include "window_classes.h"
#include "window_common.h"

// The common part of the layer's live window behind the handle, or null when
// the handle is none of the layer's live windows.
WindowCommon* LayerWindowCommon(HWND window);
// The live window's own device context (its class is CS_OWNDC), or null.
HDC LayerOwnDc(HWND window);
// The thread's message queue and the registered window classes, both kept in
// the layer's record.
MessageQueue& LayerQueue();
WindowClasses& LayerClasses();
// Forgets a window that has heard WM_DESTROY: its queued messages, the
// focus, what shows it.
void LayerForgetWindow(HWND window);
// Starts what the layer needs before its first window class can be
// registered; false when it cannot.
bool LayerStart();
// How the layer tells the time and waits for it.
const ClockSource& LayerClock();
// Lets the screen saver and the monitor's power-down come as the system
// decides, or keeps both away while the program runs.
void LayerAllowScreenSaver(bool allowed);
