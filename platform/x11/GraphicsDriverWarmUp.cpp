#include "platform/x11/GraphicsDriverWarmUp.h"

#include <QGuiApplication>

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace tonlark {

GraphicsDriverWarmUp::GraphicsDriverWarmUp() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return;
    worker_ = std::thread([display] {
        // Listing a screen's frame-buffer configurations sets up GLX on the display: its driver is
        // loaded and its screens made. Xlib and GLX lock the display for each call, as for Qt's
        // own render threads.
        int count = 0;
        if (GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count)) XFree(configs);
    });
}

GraphicsDriverWarmUp::~GraphicsDriverWarmUp() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace tonlark
