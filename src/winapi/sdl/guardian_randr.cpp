// The guardian's RandR steps (see guardian_randr.h): the whole layout of the
// screen, the show's output and its modes, and putting a layout on the screen.
#include "guardian_randr.h"

#include <X11/Xlib-xcb.h>
#include <xcb/randr.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Xwayland names its outputs so.
const char kXwaylandOutputPrefix[] = "XWAYLAND";

bool xRequestFailed = false;

// The reads below that need one reply per CRTC or per output go out through
// XCB on the guardian's Xlib connection: every request is sent before the
// first reply is awaited, so a screen of 16 CRTCs costs one round trip to the
// server instead of 16. A request the server refuses gives no reply (XCB drops
// the error; Xlib's handler does not hear of it).
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
using CrtcReply = std::unique_ptr<xcb_randr_get_crtc_info_reply_t, FreeReply>;
using OutputReply = std::unique_ptr<xcb_randr_get_output_info_reply_t, FreeReply>;

// The info of every output of `resources`, asked for all at once; an output
// the server gave none for has a null entry.
std::vector<OutputReply> ReadOutputInfos(Display* display, const XRRScreenResources* resources) {
    xcb_connection_t* connection = XGetXCBConnection(display);
    std::vector<xcb_randr_get_output_info_cookie_t> asked;
    for (int i = 0; i < resources->noutput; ++i) {
        asked.push_back(xcb_randr_get_output_info(connection, resources->outputs[i],
                                                  resources->configTimestamp));
    }
    std::vector<OutputReply> infos;
    for (const xcb_randr_get_output_info_cookie_t& cookie : asked) {
        infos.emplace_back(xcb_randr_get_output_info_reply(connection, cookie, nullptr));
    }
    return infos;
}

int NoteXError(Display*, XErrorEvent*) {
    xRequestFailed = true;
    return 0;
}

// Takes every event the server has sent: the screen-change notices bring
// Xlib's figures of the screen's size (its millimetres too) up to date.
void TakeScreenChanges(Display* display) {
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        XRRUpdateConfiguration(&event);
    }
}

// The size a CRTC in `mode` turned by `rotation` covers; false when the mode
// is not one of the server's.
bool CoveredSize(XRRScreenResources* resources, RRMode mode, Rotation rotation, int* width,
                 int* height) {
    for (int i = 0; i < resources->nmode; ++i) {
        if (resources->modes[i].id == mode) {
            const bool sideways = (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
            *width =
                static_cast<int>(sideways ? resources->modes[i].height : resources->modes[i].width);
            *height =
                static_cast<int>(sideways ? resources->modes[i].width : resources->modes[i].height);
            return true;
        }
    }
    return false;
}

// The width and height that hold every CRTC of the layout that is on; false
// when a mode's size is unknown.
bool CoveredArea(XRRScreenResources* resources, const ScreenLayout& layout, int* width,
                 int* height) {
    *width = 0;
    *height = 0;
    for (int i = 0; i < layout.crtcCount; ++i) {
        const CrtcState& crtc = layout.crtcs[i];
        int modeWidth = 0;
        int modeHeight = 0;
        if (crtc.mode == None) {
            continue;
        }
        if (!CoveredSize(resources, crtc.mode, crtc.rotation, &modeWidth, &modeHeight)) {
            return false;
        }
        *width = crtc.x + modeWidth > *width ? crtc.x + modeWidth : *width;
        *height = crtc.y + modeHeight > *height ? crtc.y + modeHeight : *height;
    }
    return true;
}

// The layout at width x height, with as many pixels per millimetre as before.
void Resize(ScreenLayout* layout, int width, int height) {
    if (layout->width > 0 && layout->height > 0) {
        layout->widthMm = layout->widthMm * width / layout->width;
        layout->heightMm = layout->heightMm * height / layout->height;
    }
    layout->width = width;
    layout->height = height;
}

bool SameCrtc(const CrtcState& a, const CrtcState& b) {
    if (a.crtc != b.crtc || a.mode != b.mode || a.x != b.x || a.y != b.y ||
        a.rotation != b.rotation || a.outputCount != b.outputCount) {
        return false;
    }
    for (int i = 0; i < a.outputCount; ++i) {
        if (a.outputs[i] != b.outputs[i]) {
            return false;
        }
    }
    return true;
}

bool SameSize(const ScreenLayout& a, const ScreenLayout& b) {
    return a.width == b.width && a.height == b.height && a.widthMm == b.widthMm &&
           a.heightMm == b.heightMm;
}

// Sends what is queued and notes whether the server refused any of it.
bool Refused(Display* display) {
    XSync(display, False);
    const bool refused = xRequestFailed;
    xRequestFailed = false;
    return refused;
}

void SetCrtc(Display* display, XRRScreenResources* resources, const CrtcState& crtc) {
    RROutput outputs[kMaxCrtcOutputs];
    std::memcpy(outputs, crtc.outputs, sizeof outputs);
    XRRSetCrtcConfig(display, resources, crtc.crtc, CurrentTime, crtc.x, crtc.y, crtc.mode,
                     crtc.rotation, crtc.mode != None ? outputs : nullptr,
                     crtc.mode != None ? crtc.outputCount : 0);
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
    if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || (major == 1 && minor < 3) || major < 1) {
        return false;
    }
    XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask);
    return true;
}

bool RandrReadLayout(Display* display, ScreenLayout* layout) {
    TakeScreenChanges(display);
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) {
        return false;
    }
    *layout = ScreenLayout{};
    // The root window's size (the screen's as it is now), the primary output
    // and every CRTC, asked for together.
    xcb_connection_t* connection = XGetXCBConnection(display);
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(connection, root);
    const xcb_randr_get_output_primary_cookie_t primaryAsked =
        xcb_randr_get_output_primary(connection, root);
    const int crtcCount = resources->ncrtc < kMaxLayoutCrtcs ? resources->ncrtc : kMaxLayoutCrtcs;
    xcb_randr_get_crtc_info_cookie_t crtcAsked[kMaxLayoutCrtcs];
    for (int i = 0; i < crtcCount; ++i) {
        crtcAsked[i] =
            xcb_randr_get_crtc_info(connection, resources->crtcs[i], resources->configTimestamp);
    }
    const std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
        xcb_get_geometry_reply(connection, geometryAsked, nullptr));
    const std::unique_ptr<xcb_randr_get_output_primary_reply_t, FreeReply> primary(
        xcb_randr_get_output_primary_reply(connection, primaryAsked, nullptr));
    bool read = geometry != nullptr;
    layout->width = read ? geometry->width : 0;
    layout->height = read ? geometry->height : 0;
    layout->widthMm = DisplayWidthMM(display, screen);
    layout->heightMm = DisplayHeightMM(display, screen);
    layout->primary = primary != nullptr ? primary->output : None;
    for (int i = 0; i < crtcCount; ++i) {
        const CrtcReply info(xcb_randr_get_crtc_info_reply(connection, crtcAsked[i], nullptr));
        read = read && info != nullptr;
        if (!read) {
            continue; // every reply is still taken, so none is left waiting
        }
        CrtcState& crtc = layout->crtcs[layout->crtcCount++];
        crtc.crtc = resources->crtcs[i];
        crtc.mode = info->mode;
        crtc.x = info->x;
        crtc.y = info->y;
        crtc.rotation = info->rotation;
        const int outputCount = xcb_randr_get_crtc_info_outputs_length(info.get());
        const xcb_randr_output_t* outputs = xcb_randr_get_crtc_info_outputs(info.get());
        crtc.outputCount = outputCount < kMaxCrtcOutputs ? outputCount : kMaxCrtcOutputs;
        for (int j = 0; j < crtc.outputCount; ++j) {
            crtc.outputs[j] = outputs[j];
        }
    }
    XRRFreeScreenResources(resources);
    return read;
}

bool RandrIsXwayland(Display* display) {
    XRRScreenResources* resources =
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) {
        return false;
    }
    bool xwayland = false;
    const std::size_t prefixLength = sizeof kXwaylandOutputPrefix - 1;
    for (const OutputReply& info : ReadOutputInfos(display, resources)) {
        xwayland = xwayland ||
                   (info != nullptr &&
                    static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())) >=
                        prefixLength &&
                    std::memcmp(xcb_randr_get_output_info_name(info.get()), kXwaylandOutputPrefix,
                                prefixLength) == 0);
    }
    XRRFreeScreenResources(resources);
    return xwayland;
}

RROutput RandrOutputAt(Display* display, XRRScreenResources* resources, int index) {
    const Window root = DefaultRootWindow(display);
    const RROutput primary = XRRGetOutputPrimary(display, root);
    RROutput found = None;
    int counted = 0;
    // The primary first, then the others.
    for (int pass = 0; pass < 2 && found == None; ++pass) {
        for (int i = 0; i < resources->noutput && found == None; ++i) {
            const RROutput output = resources->outputs[i];
            if ((output == primary) != (pass == 0)) {
                continue;
            }
            XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
            if (info != nullptr && info->crtc != None && info->connection != RR_Disconnected &&
                counted++ == index) {
                found = output;
            }
            XRRFreeOutputInfo(info);
        }
    }
    return found;
}

RRMode RandrFindOutputMode(Display* display, XRRScreenResources* resources, const CrtcState& crtc,
                           RROutput output, int width, int height) {
    // The mode the output runs, if it is of that size: then nothing changes.
    int runningWidth = 0;
    int runningHeight = 0;
    if (crtc.rotation == RR_Rotate_0 &&
        CoveredSize(resources, crtc.mode, crtc.rotation, &runningWidth, &runningHeight) &&
        runningWidth == width && runningHeight == height) {
        return crtc.mode;
    }
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
    RRMode found = None;
    for (int i = 0; info != nullptr && i < info->nmode && found == None; ++i) {
        for (int j = 0; j < resources->nmode; ++j) {
            const XRRModeInfo& mode = resources->modes[j];
            if (mode.id == info->modes[i] && static_cast<int>(mode.width) == width &&
                static_cast<int>(mode.height) == height) {
                found = mode.id;
            }
        }
    }
    XRRFreeOutputInfo(info);
    return found;
}

int RandrCrtcOf(const ScreenLayout& layout, RROutput output) {
    for (int i = 0; i < layout.crtcCount; ++i) {
        for (int j = 0; j < layout.crtcs[i].outputCount; ++j) {
            if (layout.crtcs[i].outputs[j] == output) {
                return i;
            }
        }
    }
    return -1;
}

bool RandrSwitchedLayout(XRRScreenResources* resources, const ScreenLayout& from, int crtcIndex,
                         RRMode mode, ScreenLayout* switched) {
    *switched = from;
    switched->crtcs[crtcIndex].mode = mode;
    int width = 0;
    int height = 0;
    const bool known = CoveredArea(resources, *switched, &width, &height);
    if (known) {
        Resize(switched, width, height);
    }
    return known;
}

bool RandrSameLayout(const ScreenLayout& a, const ScreenLayout& b) {
    if (!SameSize(a, b) || a.primary != b.primary || a.crtcCount != b.crtcCount) {
        return false;
    }
    for (int i = 0; i < a.crtcCount; ++i) {
        if (!SameCrtc(a.crtcs[i], b.crtcs[i])) {
            return false;
        }
    }
    return true;
}

const char* RandrApplyLayout(Display* display, const ScreenLayout& now,
                             const ScreenLayout& wanted) {
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr || now.crtcCount != wanted.crtcCount) {
        XRRFreeScreenResources(resources);
        return "reading the screen's resources";
    }
    const char* refused = nullptr;
    Refused(display); // forget what came before
    XGrabServer(display);
    // A CRTC that changes goes off first: no CRTC may lie outside the screen,
    // whatever size the screen has between the steps.
    const CrtcState off = {};
    for (int i = 0; i < now.crtcCount; ++i) {
        if (now.crtcs[i].mode != None && !SameCrtc(now.crtcs[i], wanted.crtcs[i])) {
            CrtcState crtcOff = off;
            crtcOff.crtc = now.crtcs[i].crtc;
            crtcOff.rotation = RR_Rotate_0;
            SetCrtc(display, resources, crtcOff);
        }
    }
    if (Refused(display)) {
        refused = "switching a CRTC off";
    }
    if (refused == nullptr && !SameSize(now, wanted)) {
        XRRSetScreenSize(display, root, wanted.width, wanted.height, wanted.widthMm,
                         wanted.heightMm);
        if (Refused(display)) {
            refused = "resizing the screen";
        }
    }
    for (int i = 0; refused == nullptr && i < now.crtcCount; ++i) {
        if (wanted.crtcs[i].mode != None && !SameCrtc(now.crtcs[i], wanted.crtcs[i])) {
            SetCrtc(display, resources, wanted.crtcs[i]);
            if (Refused(display)) {
                refused = "setting a CRTC's mode";
            }
        }
    }
    if (refused == nullptr && now.primary != wanted.primary) {
        XRRSetOutputPrimary(display, root, wanted.primary);
        if (Refused(display)) {
            refused = "setting the primary output";
        }
    }
    XUngrabServer(display);
    XSync(display, False);
    XRRFreeScreenResources(resources);
    return refused;
}

ScreenLayout RandrLayoutToRestore(Display* display, const ScreenLayout& now,
                                  const ScreenLayout& desktop, const ScreenLayout& switched) {
    ScreenLayout wanted = now;
    const bool sameCrtcs =
        now.crtcCount == desktop.crtcCount && now.crtcCount == switched.crtcCount;
    for (int i = 0; sameCrtcs && i < now.crtcCount; ++i) {
        if (SameCrtc(now.crtcs[i], switched.crtcs[i])) {
            wanted.crtcs[i] = desktop.crtcs[i];
        }
    }
    if (now.primary == switched.primary) {
        wanted.primary = desktop.primary;
    }
    if (SameSize(now, switched)) {
        wanted.width = desktop.width;
        wanted.height = desktop.height;
        wanted.widthMm = desktop.widthMm;
        wanted.heightMm = desktop.heightMm;
    }
    // The user's screen size may be too small for a CRTC put back.
    XRRScreenResources* resources =
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    int width = 0;
    int height = 0;
    if (resources != nullptr && CoveredArea(resources, wanted, &width, &height) &&
        (width > wanted.width || height > wanted.height)) {
        Resize(&wanted, width > wanted.width ? width : wanted.width,
               height > wanted.height ? height : wanted.height);
    }
    XRRFreeScreenResources(resources);
    return wanted;
}
