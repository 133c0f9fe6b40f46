/*
 * Sets window manager properties on a window, and measures a window together with its frame, over
 * Qt's own X connection. Both entry points look the connection up on every call, return early
 * without one, and intern the atoms they need by name. Replies are blocking round trips whose
 * memory belongs to the caller, so each path out frees what it received.
 */
#include "platform/x11/X11Windows.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>

namespace tonlark {

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const QByteArray text(name);
    // The 0 lets the server create an atom it does not know yet, so XCB_ATOM_NONE here means that
    // the request failed.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(text.size()), text.constData()), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t found = reply->atom;
    std::free(reply);
    return found;
}

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

void X11Windows::showAsPanel(QWindow& window) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const auto id = xcb_window_t(window.winId());

    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    const std::uint32_t everyDesktop = 0xFFFFFFFF;
    if (desktop != XCB_ATOM_NONE) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    }

    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    if (state != XCB_ATOM_NONE) {
        std::vector<xcb_atom_t> states;
        // The write below replaces the whole list, so the states already on the window are read
        // first and would be lost otherwise.
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
        if (reply) {
            // A window without the property answers with format 0, which leaves the list empty.
            if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
                const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                // The length is in bytes: 12 bytes are three atoms.
                states.assign(data, data + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
        }
        for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
            const xcb_atom_t wanted = atom(c, name);
            if (wanted == XCB_ATOM_NONE) continue;
            // Repeated calls do not add a state twice.
            if (std::find(states.begin(), states.end(), wanted) == states.end()) states.push_back(wanted);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, std::uint32_t(states.size()),
                            states.data());
    }
    xcb_flush(c);
}

std::optional<X11Windows::Framed> X11Windows::framedPlace(QWindow& window) {
    xcb_connection_t* c = connection();
    // winId() would create a native window, so the handle is checked first and a mere query
    // creates nothing.
    if (!c || !window.handle()) return std::nullopt;
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE) return std::nullopt;
    std::uint32_t sides[4] = {};  // left, right, top, bottom
    bool framed = false;
    if (xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr)) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            std::copy_n(static_cast<const std::uint32_t*>(xcb_get_property_value(reply)), 4, sides);
            framed = true;
        }
        std::free(reply);
    }
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!framed || !geometry) {
        std::free(geometry);
        return std::nullopt;
    }
    // The geometry's own x and y are relative to the parent, which may be the window manager's
    // frame, so the window's origin is translated to root coordinates instead.
    xcb_translate_coordinates_reply_t* onRoot =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, geometry->root, 0, 0), nullptr);
    if (!onRoot) {
        std::free(geometry);
        return std::nullopt;
    }
    const QRect place(onRoot->dst_x, onRoot->dst_y, geometry->width, geometry->height);
    std::free(onRoot);
    std::free(geometry);
    // Left and top grow outwards by negative offsets. A 400x300 window at (100, 100) with sides 2,
    // 2, 30, 2 gets a 404x332 frame at (98, 70).
    return Framed{place, place.adjusted(-int(sides[0]), -int(sides[2]), int(sides[1]), int(sides[3]))};
}

}  // namespace tonlark
