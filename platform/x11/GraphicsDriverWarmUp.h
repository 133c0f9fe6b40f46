#pragma once

#include <QSurfaceFormat>
#include <functional>
#include <future>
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
//
// Loading the driver holds the dynamic loader for most of its time, and while it does, starting a
// thread or loading a library waits for it. So the thread first runs `before` (the start gives it
// the libraries it would otherwise load itself meanwhile) and loads the driver only once the start
// calls `loadDriver`, after it has started its own threads.
// Made after the QGuiApplication, on the X platform, and ended (or its context taken) on the same
// thread when the first window is made; both wait for the work to finish. Ended before
// `loadDriver`, it loads no driver.
class GraphicsDriverWarmUp final {
public:
    explicit GraphicsDriverWarmUp(std::optional<QSurfaceFormat> contextFormat = std::nullopt,
                                  std::function<void()> before = nullptr);
    ~GraphicsDriverWarmUp();
    GraphicsDriverWarmUp(const GraphicsDriverWarmUp&) = delete;
    GraphicsDriverWarmUp& operator=(const GraphicsDriverWarmUp&) = delete;

    // Lets the thread load the driver once `before` has run; only the first call counts.
    void loadDriver();

    // Lets the driver load if it was not yet and waits until it is set up on the display (or the
    // thread has ended): from then on windows for OpenGL may be made while the context still is.
    void waitForDisplay();

    // Lets the driver load if it was not yet, waits for the work and gives the context made for the
    // format, now belonging to the calling thread; null without a format or when the driver made
    // none. Only the first call gives it.
    std::unique_ptr<QOpenGLContext> takeContext();

private:
    void release(bool load);

    std::promise<bool> go_;
    bool released_ = false;
    std::promise<void> displaySetUp_;
    std::future<void> displayWait_ = displaySetUp_.get_future();
    std::thread worker_;
    std::unique_ptr<QOpenGLContext> context_;
};

}  // namespace tonlark
