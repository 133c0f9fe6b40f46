#include "ui/kit/Kit.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "ui/kit/KitAccessible.h"
#include "ui/kit/KitPaintedItem.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Typography.h"

void qml_register_types_Tonlark_Kit();

namespace tonlark {

void Kit::install(QQmlEngine& engine, Appearance& appearance) {
    // The module is linked statically and has no plugin: register its types once, here.
    static const bool registered = [] {
        qml_register_types_Tonlark_Kit();
        return true;
    }();
    (void)registered;
    kit::installAccessibility();
    addImportPath(engine);
    if (!engine.imageProvider(QStringLiteral("symbol"))) {
        engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    }
    if (qGuiApp) QGuiApplication::setFont(Typography::font(Typography::TextStyle::body));
    Theme::setAppearance(engine, appearance);
}

void Kit::addImportPath(QQmlEngine& engine) {
    const QString modules = QStringLiteral("qrc:/qt/qml");
    if (!engine.importPathList().contains(modules)) engine.addImportPath(modules);
}

void Kit::prepareProcess() {
    // The threaded loop gives each window a render thread and a graphics context of its own; with
    // the panel, the mixer, diagnostics and settings open on software GL that came to about 55 MB
    // more than drawing them all from the main thread, and closing them gave none of it back
    // sooner. Windows this light gain nothing from a thread each.
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "basic");
    // Qt's X11 OpenGL integration decides whether OpenGL may draw from other threads by making and
    // throwing away a context when the first window is made (10–15 ms with a software rasteriser,
    // on the main thread). The answer only chooses the render loop when none is named, and one
    // always is by now.
    if (!qEnvironmentVariableIsSet("QT_OPENGL_NO_SANITY_CHECK")) qputenv("QT_OPENGL_NO_SANITY_CHECK", "1");
    // Text is drawn from glyphs the font engine rasterises at the window's pixel size, as the
    // software renderer draws it, rather than from distance fields (made on the CPU for every glyph
    // before its first frame, and drawn with a material of their own, which a software rasteriser
    // compiles for each window before it first draws it). Distance fields are for text that is
    // scaled or turned as it moves; no text here is.
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
}

namespace {

// Hidden items too: a window's first frame makes the nodes of every item, shown or not.
void collectPainted(QQuickItem& item, std::vector<KitPaintedItem*>& painted) {
    // Layouts and positioners place their items when they are polished, which a window does
    // before it draws; the items' pictures need their places first.
    if (item.inherits("QQuickLayout") || item.inherits("QQuickBasePositioner")) item.ensurePolished();
    if (auto* p = qobject_cast<KitPaintedItem*>(&item)) painted.push_back(p);
    for (QQuickItem* child : item.childItems()) collectPainted(*child, painted);
}

}  // namespace

void Kit::paintAhead(QQuickWindow& window) {
    std::vector<KitPaintedItem*> painted;
    collectPainted(*window.contentItem(), painted);
    const qreal scale = window.effectiveDevicePixelRatio();
    // The pictures are painted on a few threads, this one among them; nothing changes the items
    // until every one is done.
    std::atomic<std::size_t> next = 0;
    const auto paint = [&] {
        for (std::size_t i = next++; i < painted.size(); i = next++) painted[i]->paintAhead(scale);
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min<std::size_t>({3, painted.size() / 8, cores - 1});
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(paint);
    paint();
}

}  // namespace tonlark
