#include "platform/x11/GraphicsDriverWarmUp.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPauseAnimation>
#include <QThread>
#include <utility>

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace tonlark {

GraphicsDriverWarmUp::GraphicsDriverWarmUp(std::optional<QSurfaceFormat> contextFormat, std::function<void()> before) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) {
        released_ = true;
        return;
    }
    // The first use of a thread-local object on a thread waits for the dynamic loader (the C
    // runtime registers its clean-up there). The first window's content starts the main thread's
    // animation timers, which are such objects: they are made here, before the loading starts, not
    // in the middle of it.
    {
        QPauseAnimation touch(1);
        touch.start();
        touch.stop();
    }
    QThread* owner = QThread::currentThread();
    worker_ = std::thread([this, display, contextFormat, owner, before = std::move(before),
                           go = go_.get_future()]() mutable {
        // Told once, whichever way the work ends.
        struct DisplayTold final {
            std::promise<void>& told;
            bool done = false;
            void tell() {
                if (!std::exchange(done, true)) told.set_value();
            }
            ~DisplayTold() { tell(); }
        } displayTold{displaySetUp_};
        if (before) before();
        if (!go.get()) return;
        // Listing a screen's frame-buffer configurations sets up GLX on the display: its driver is
        // loaded and its screens made. Xlib and GLX lock the display for each call, as for Qt's
        // own render threads.
        int count = 0;
        if (GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count)) XFree(configs);
        // Qt sets up its own OpenGL integration for the display once, on first use and unguarded:
        // here, before a window for OpenGL may be made on the main thread.
        QOpenGLContext::supportsThreadedOpenGL();
        displayTold.tell();
        if (!contextFormat) return;
        // A context may be made on any thread and moved to the one that draws with it; it is
        // current nowhere when this thread ends.
        auto context = std::make_unique<QOpenGLContext>();
        context->setFormat(*contextFormat);
        if (!context->create()) return;
        context->moveToThread(owner);
        context_ = std::move(context);
    });
}

GraphicsDriverWarmUp::~GraphicsDriverWarmUp() {
    release(false);
    if (worker_.joinable()) worker_.join();
}

void GraphicsDriverWarmUp::release(bool load) {
    if (!std::exchange(released_, true)) go_.set_value(load);
}

void GraphicsDriverWarmUp::loadDriver() { release(true); }

void GraphicsDriverWarmUp::waitForDisplay() {
    release(true);
    if (worker_.joinable()) displayWait_.wait();
}

std::unique_ptr<QOpenGLContext> GraphicsDriverWarmUp::takeContext() {
    release(true);
    if (worker_.joinable()) worker_.join();
    return std::move(context_);
}

}  // namespace tonlark
