/*
 * Plays the window manager's part by making Xlib calls on the display connection and window id
 * held in the handles. The functions that change something end by flushing or syncing, since Xlib
 * otherwise keeps requests in a client-side buffer. The pointer check warps the pointer first and
 * then reads the cursor image back from the server, so it moves the pointer for everything on that
 * display.
 */
#include "window_manager_actions.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <span>

namespace quillmere::test {

namespace {

Display* display_of(const platform::XlibWindowHandles& window) {
    return static_cast<Display*>(window.display);
}

}  // namespace

void set_window_hidden(const platform::XlibWindowHandles& window, bool hidden) {
    Display* display = display_of(window);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    // Fullscreen comes first because the count passed below is 1 or 2: it is written either way,
    // and hidden only when asked for. The property is replaced whole, so other states set on the
    // window are dropped.
    const Atom atoms[] = {XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False),
                          XInternAtom(display, "_NET_WM_STATE_HIDDEN", False)};
    // Format 32 data is handed to Xlib as an array of longs, whatever their width, which an array
    // of Atom matches.
    XChangeProperty(display, window.window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms), hidden ? 2 : 1);
    XFlush(display);
}

void send_window_delete_message(const platform::XlibWindowHandles& window) {
    Display* display = display_of(window);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window.window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    XSendEvent(display, window.window, False, NoEventMask, &message);
    XFlush(display);
}

std::string window_title(const platform::XlibWindowHandles& window) {
    char* name = nullptr;
    if (XFetchName(display_of(window), window.window, &name) == 0 || name == nullptr) {
        return {};
    }
    // Xlib allocated the name, so it is copied before being freed.
    std::string title(name);
    XFree(name);
    return title;
}

void sync_display(const platform::XlibWindowHandles& window) {
    // False keeps the events already queued for the program to read.
    XSync(display_of(window), False);
}

namespace {

// Whether the pointer is over the window itself, not over a window of another test on the display.
bool pointer_over(Display* display, Window window) {
    Window root = 0;
    Window child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    // Asked of the root window, child is the root's direct child under the pointer. The comparison
    // therefore holds only for a window that no window manager has put inside a frame.
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x,
                         &y, &buttons) == True &&
           child == window;
}

}  // namespace

std::optional<bool> pointer_invisible_over(const platform::XlibWindowHandles& window) {
    Display* display = display_of(window);
    int event_base = 0;
    int error_base = 0;
    if (XFixesQueryExtension(display, &event_base, &error_base) == False) {
        return std::nullopt;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window.window, &attributes) == 0) {
        return std::nullopt;
    }
    // Tests running beside this one may open windows on the same display: the window is raised
    // above them, and the image counts only if the pointer was over it before and after.
    for (int attempt = 0; attempt < 10; ++attempt) {
        XRaiseWindow(display, window.window);
        XWarpPointer(display, None, window.window, 0, 0, 0, 0, attributes.width / 2,
                     attributes.height / 2);
        // The raise and the warp must have been handled before the pointer is queried.
        XSync(display, False);
        if (!pointer_over(display, window.window)) {
            continue;
        }
        XFixesCursorImage* image = XFixesGetCursorImage(display);
        if (image == nullptr) {
            return std::nullopt;
        }
        // One ARGB pixel in each unsigned long; alpha 0 everywhere draws nothing.
        const std::span<const unsigned long> pixels(
            image->pixels, static_cast<std::size_t>(image->width) * image->height);
        // A pixel of 0x00FFFFFF counts as invisible, one of 0x01000000 does not.
        const bool invisible = std::ranges::all_of(
            pixels, [](unsigned long pixel) { return ((pixel >> 24) & 0xFFu) == 0; });
        XFree(image);
        // If the pointer has left the window, the image may belong to another one, so it is
        // dropped and the next attempt starts over.
        if (pointer_over(display, window.window)) {
            return invisible;
        }
    }
    return std::nullopt;
}

}  // namespace quillmere::test
