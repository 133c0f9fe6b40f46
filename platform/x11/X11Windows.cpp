#include "platform/x11/X11Windows.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>

#include <xcb/xcb.h>

namespace tonlark {

void X11Windows::showOnEveryDesktop(QWindow& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* c = x11->connection();
    const QByteArray name = "_NET_WM_DESKTOP";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.constData()), nullptr);
    if (!atom) return;
    const std::uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), atom->atom, XCB_ATOM_CARDINAL, 32, 1,
                        &everyDesktop);
    std::free(atom);
    xcb_flush(c);
}

}  // namespace tonlark
