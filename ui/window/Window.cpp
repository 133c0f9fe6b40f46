#include "ui/window/Window.h"

#include <QQmlEngine>
#include <QUrl>

#include "shell/EmbeddedViews.h"
#include "ui/kit/Kit.h"

void qml_register_types_Tonlark_Window();

namespace tonlark {

void Window::install(QQmlEngine& engine) {
    // The module is linked statically and has no plugin: register its types once, here.
    static const bool registered = [] {
        qml_register_types_Tonlark_Window();
        return true;
    }();
    (void)registered;
    Kit::addImportPath(engine);
    // The views this module lends to the screens below it, by name.
    EmbeddedViews::shared().provide(QStringLiteral("MixerWorkspaceView"),
                                    QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Window/MixerWorkspaceView.qml")));
}

}  // namespace tonlark
