// The guardian's RandR steps (see guardian_randr.h): the screen's state as
// the one driven output and its CRTC, and switching that output's mode.
#include "guardian_randr.h"

#include <cstring>

namespace {

// Xwayland names its outputs so.
const char kXwaylandOutputPrefix[] = "XWAYLAND";

bool xRequestFailed = false;

int NoteXError(Display*, XErrorEvent*) {
    xRequestFailed = true;
    return 0;
}

// The primary output if a CRTC drives it, or else the first connected output
// that one drives.
RROutput DrivenOutput(Display* display, XRRScreenResources* resources, Window root) {
    const RROutput primary = XRRGetOutputPrimary(display, root);
    RROutput found = None;
    for (int pass = 0; pass < 2 && found == None; ++pass) {
        for (int i = 0; i < resources->noutput && found == None; ++i) {
            XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
            if (info != nullptr && info->connection == RR_Connected && info->crtc != None &&
                (pass == 1 || resources->outputs[i] == primary)) {
                found = resources->outputs[i];
            }
            XRRFreeOutputInfo(info);
        }
    }
    return found;
}

} // namespace

void RandrNoteErrors() {
    XSetErrorHandler(NoteXError);
}

bool RandrUsable(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XRRQueryExtension(display, &eventBase, &errorBase) &&
           XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 3));
}

bool RandrReadScreen(Display* display, ScreenState* state, bool* xwayland) {
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) {
        return false;
    }
    *state = ScreenState{};
    // The server's present size (Xlib's own figures are those of the start).
    XRRScreenConfiguration* configuration = XRRGetScreenInfo(display, root);
    if (configuration == nullptr) {
        XRRFreeScreenResources(resources);
        return false;
    }
    int sizeCount = 0;
    Rotation rotation = 0;
    const XRRScreenSize* sizes = XRRConfigSizes(configuration, &sizeCount);
    const int current = XRRConfigCurrentConfiguration(configuration, &rotation);
    if (current >= 0 && current < sizeCount) {
        state->width = sizes[current].width;
        state->height = sizes[current].height;
        state->widthMm = sizes[current].mwidth;
        state->heightMm = sizes[current].mheight;
    }
    XRRFreeScreenConfigInfo(configuration);
    state->output = DrivenOutput(display, resources, root);
    bool found = false;
    if (state->output != None) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, state->output);
        XRRCrtcInfo* crtc = output ? XRRGetCrtcInfo(display, resources, output->crtc) : nullptr;
        if (crtc != nullptr) {
            *xwayland = std::strncmp(output->name, kXwaylandOutputPrefix,
                                     sizeof kXwaylandOutputPrefix - 1) == 0;
            state->crtc = output->crtc;
            state->mode = crtc->mode;
            state->x = crtc->x;
            state->y = crtc->y;
            state->rotation = crtc->rotation;
            found = true;
        }
        XRRFreeCrtcInfo(crtc);
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    return found;
}

RRMode RandrFindOutputMode(Display* display, const ScreenState& state, int width, int height) {
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) {
        return None;
    }
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, state.output);
    RRMode found = None;
    for (int i = 0; output != nullptr && i < output->nmode && found == None; ++i) {
        for (int j = 0; j < resources->nmode; ++j) {
            const XRRModeInfo& mode = resources->modes[j];
            if (mode.id == output->modes[i] && static_cast<int>(mode.width) == width &&
                static_cast<int>(mode.height) == height) {
                found = mode.id;
            }
        }
    }
    XRRFreeOutputInfo(output);
    XRRFreeScreenResources(resources);
    return found;
}

bool RandrApplyScreen(Display* display, const ScreenState& state) {
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) {
        return false;
    }
    xRequestFailed = false;
    XGrabServer(display);
    XRRSetCrtcConfig(display, resources, state.crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr,
                     0);
    XRRSetScreenSize(display, root, state.width, state.height, state.widthMm, state.heightMm);
    RROutput output = state.output;
    XRRSetCrtcConfig(display, resources, state.crtc, CurrentTime, state.x, state.y, state.mode,
                     state.rotation, &output, 1);
    XUngrabServer(display);
    XSync(display, False);
    XRRFreeScreenResources(resources);
    return !xRequestFailed;
}

bool RandrRunsMode(const ScreenState& now, const ScreenState& mode) {
    return now.width == mode.width && now.height == mode.height && now.mode == mode.mode;
}

void RandrRestoreIfStillSwitched(Display* display, const ScreenState& desktop,
                                 const ScreenState& switched) {
    ScreenState now;
    bool xwayland = false;
    if (!RandrReadScreen(display, &now, &xwayland)) {
        return;
    }
    if (RandrRunsMode(now, switched)) {
        RandrApplyScreen(display, desktop);
    } else if (RandrRunsMode(now, desktop) &&
               (now.widthMm != desktop.widthMm || now.heightMm != desktop.heightMm)) {
        XRRSetScreenSize(display, DefaultRootWindow(display), desktop.width, desktop.height,
                         desktop.widthMm, desktop.heightMm);
        XSync(display, False);
    }
}
