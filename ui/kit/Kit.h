#pragma once

class QQmlEngine;
class QQuickWindow;

namespace tonlark {

class Appearance;

// The entry point of the UI kit, QML module "Tonlark.Kit".
class Kit final {
public:
    // Makes the kit available to `engine`: the module's import path, its types, the symbol image
    // provider ("image://symbol/…") and the type face (also made the application's default font), and
    // draws every view of the engine in `appearance`, which must outlive the engine's views.
    static void install(QQmlEngine& engine, Appearance& appearance);
    // Adds the import path of the program's QML modules to `engine`, unless it has it. Each
    // module's install calls it; call it before the engine's first import, since the engine's
    // loader thread reads the paths while it imports and the list may be changed only before.
    static void addImportPath(QQmlEngine& engine);
    // Chooses how the process draws its windows; call it before the application object exists.
    // Every window is drawn on the main thread (Qt Quick's basic render loop) unless
    // QSG_RENDER_LOOP names another loop; Qt's test of whether OpenGL may draw from other threads,
    // which only chooses that loop, is skipped. Text is drawn with the font engine's own glyphs.
    static void prepareProcess();
    // Paints the pictures of `window`'s painted items now, on this thread and a few others, for
    // its next frame to take as they are (an item whose input changes before then paints again
    // there). For the start, which would otherwise paint them all in the window's first frame.
    static void paintAhead(QQuickWindow& window);
};

}  // namespace tonlark
