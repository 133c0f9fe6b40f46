#pragma once

#include <thread>

namespace tonlark {

// Sets up OpenGL (GLX) on Qt's own X display on a thread of its own while the program's start
// goes on, so that the first window's scene graph, which sets up OpenGL on the main thread, finds
// the display's driver loaded and its screens made. The driver is often one large library (a
// software rasteriser with its code generator): tens of milliseconds to load and set up. Nothing
// shown depends on it; without it the same work happens later, on the main thread.
// Made after the QGuiApplication, on the X platform, and ended on the same thread before the
// first window is made (ending waits for the work to finish).
class GraphicsDriverWarmUp final {
public:
    GraphicsDriverWarmUp();
    ~GraphicsDriverWarmUp();
    GraphicsDriverWarmUp(const GraphicsDriverWarmUp&) = delete;
    GraphicsDriverWarmUp& operator=(const GraphicsDriverWarmUp&) = delete;

private:
    std::thread worker_;
};

}  // namespace tonlark
