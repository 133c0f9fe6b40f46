#pragma once

class QWindow;

namespace tonlark {

// Window hints that Qt has no words for, given to the X window manager (EWMH). Nothing happens
// when the program does not run on X11.
struct X11Windows final {
    X11Windows() = delete;
    // The window shows on every virtual desktop (_NET_WM_DESKTOP 0xFFFFFFFF); set before it is
    // first shown.
    static void showOnEveryDesktop(QWindow& window);
};

}  // namespace tonlark
