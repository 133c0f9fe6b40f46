#include "ui/editors/Editors.h"

#include <QQmlEngine>

#include "shell/EmbeddedViews.h"

void qml_register_types_Tonlark_Editors();

namespace tonlark {

void Editors::install(QQmlEngine& engine) {
    // The module is linked statically and has no plugin: register its types once, here.
    static const bool registered = [] {
        qml_register_types_Tonlark_Editors();
        return true;
    }();
    (void)registered;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The views this module lends to the screens below it, by name:
    // EmbeddedViews::shared().provide(QStringLiteral("Name"), QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Editors/Name.qml")));
    EmbeddedViews::shared().provide(QStringLiteral("SceneEditor"),
                                    QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Editors/SceneEditor.qml")));
}

}  // namespace tonlark
