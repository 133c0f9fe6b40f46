#pragma once

#include <QSurfaceFormat>
#include <memory>
#include <optional>
#include <thread>

class QOpenGLContext;

namespace tonlark {

// Sets up OpenGL (GLX) on Qt's own X display on a thread of its own while the program's start
// goes on, so that the first window's scene graph, which sets up OpenGL on the main thread, finds
// the display's driver loaded and its screens made. The driver is often one large library (a
// software rasteriser with its code generator): tens of milliseconds to load and set up. Nothing
// shown depends on it; without it the same work happens later, on the main thread.
// Given a surface format, it then makes an OpenGL context for a window of that format on the same
// thread (the first context of a process also sets up the driver's own state), which
// `takeContext` hands to the window that is to draw with it.
// Made after the QGuiApplication, on the X platform, and ended (or its context taken) on the same
// thread when the first window is made; both wait for the work to finish.
class GraphicsDriverWarmUp final {
public:
    explicit GraphicsDriverWarmUp(std::optional<QSurfaceFormat> contextFormat = std::nullopt);
    ~GraphicsDriverWarmUp();
    GraphicsDriverWarmUp(const GraphicsDriverWarmUp&) = delete;
    GraphicsDriverWarmUp& operator=(const GraphicsDriverWarmUp&) = delete;

    // Waits for the work and gives the context made for the format, now belonging to the calling
    // thread; null without a format or when the driver made none. Only the first call gives it.
    std::unique_ptr<QOpenGLContext> takeContext();

private:
    std::thread worker_;
    std::unique_ptr<QOpenGLContext> context_;
};

}  // namespace tonlark
