/*
 * Speaks to an X display through Xlib, reading and changing a window's state as a pager would. The
 * public functions share no state: each opens a connection of its own, gives up with false or
 * nothing if that fails, and closes it on return. The queries go through property_items, which
 * copies a property's items out of Xlib's buffer. A state change is instead a message to the root
 * window for the window manager to act on, so a caller that needs the result has to ask
 * window_state again.
 */
#include "window_manager_requests.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace quillmere::test {
namespace {

struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, CloseDisplay>;

// A display that cannot be opened gives an empty pointer, which the callers test; unique_ptr does
// not run the deleter for it.
DisplayConnection open(const std::string& display) {
    return DisplayConnection(XOpenDisplay(display.c_str()));
}

// Reads decimal only: "0x1c" would stop at the x and give 0, and text without a leading number
// throws.
Window window_id(const std::string& window) {
    return static_cast<Window>(std::stoul(window));
}

// The 32-bit items of a window property, or nothing when the window has none of that name.
std::optional<std::vector<unsigned long>> property_items(Display* display, Window window,
                                                         const char* name, Atom type) {
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Asks for at most 64 items from the start of the property. If the property has another type
    // than `type`, the call still succeeds but hands out no items, so callers must also expect an
    // empty list.
    const int status =
        XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type,
                           &actual_type, &actual_format, &count, &remaining, &data);
    // A property the window lacks is reported as Success with type None. One of 8 or 16 bits does
    // come with a buffer, which has to be freed on this path too.
    if (status != Success || actual_type == None || actual_format != 32) {
        if (data != nullptr) {
            XFree(data);
        }
        return std::nullopt;
    }
    // Xlib hands 32-bit items out as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    std::vector<unsigned long> values(items, items + count);
    XFree(data);
    return values;
}

}  // namespace

bool window_manager_running(const std::string& display) {
    const DisplayConnection connection = open(display);
    if (!connection) {
        return false;
    }
    const auto check = property_items(connection.get(), DefaultRootWindow(connection.get()),
                                      "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return check.has_value() && !check->empty();
}

bool request_window_state(const std::string& display, const std::string& window, bool add,
                          const std::string& first, const std::string& second) {
    const DisplayConnection connection = open(display);
    if (!connection) {
        return false;
    }
    Display* d = connection.get();
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window_id(window);
    message.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    message.xclient.data.l[1] = static_cast<long>(XInternAtom(d, first.c_str(), False));
    // The second property is optional, and 0 in its place tells the window manager that there is
    // none.
    message.xclient.data.l[2] =
        second.empty() ? 0 : static_cast<long>(XInternAtom(d, second.c_str(), False));
    message.xclient.data.l[3] = 2;  // sent on behalf of a pager, which the user drives
    // Window managers listen on the root window with these masks, so the message goes there and
    // names its target in xclient.window.
    const Status sent = XSendEvent(d, DefaultRootWindow(d), False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XSync(d, False);
    // Says that the event was sent, not that the window manager honoured it.
    return sent != 0;
}

std::optional<std::vector<std::string>> window_state(const std::string& display,
                                                     const std::string& window) {
    const DisplayConnection connection = open(display);
    if (!connection) {
        return std::nullopt;
    }
    const auto atoms =
        property_items(connection.get(), window_id(window), "_NET_WM_STATE", XA_ATOM);
    if (!atoms) {
        return std::vector<std::string>{};  // a window in no particular state has none
    }
    std::vector<std::string> names;
    for (const unsigned long atom : *atoms) {
        char* name = XGetAtomName(connection.get(), static_cast<Atom>(atom));
        if (name != nullptr) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

std::optional<bool> window_iconic(const std::string& display, const std::string& window) {
    const DisplayConnection connection = open(display);
    if (!connection) {
        return std::nullopt;
    }
    const Atom wm_state = XInternAtom(connection.get(), "WM_STATE", False);
    // WM_STATE is both the name and the type of this property; its first item is the state, the
    // second an icon window.
    const auto state = property_items(connection.get(), window_id(window), "WM_STATE", wm_state);
    if (!state || state->empty()) {
        return std::nullopt;
    }
    return state->front() == IconicState;
}

}  // namespace quillmere::test
