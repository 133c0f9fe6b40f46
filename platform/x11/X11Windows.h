#pragma once

#include <QRect>
#include <optional>

class QWindow;

namespace tonlark {

// Window hints that Qt has no words for, given to the X window manager (EWMH). Nothing happens
// when the program does not run on X11.
struct X11Windows final {
    X11Windows() = delete;
    // A panel of the status area: on every virtual desktop (_NET_WM_DESKTOP 0xFFFFFFFF), kept out
    // of the taskbar and the pager (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER, added to
    // the states the window has). Makes the native window when there is none yet; give it before
    // every show, since the window manager drops these when a window is withdrawn.
    static void showAsPanel(QWindow& window);
    // Where the window and the frame the window manager drew around it (_NET_FRAME_EXTENTS) are
    // on the screen now, as the X server has them, in pixels; nothing off X11 or before the window
    // manager has framed it.
    struct Framed {
        QRect window;
        QRect frame;
    };
    static std::optional<Framed> framedPlace(QWindow& window);
};

}  // namespace tonlark
