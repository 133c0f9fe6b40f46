#include "ui/editors/Editors.h"

#include <QQmlEngine>

#include "shell/EmbeddedViews.h"
#include "ui/editors/SampleMixPlayer.h"
#include "ui/kit/Kit.h"

void qml_register_types_Tonlark_Editors();

namespace tonlark {

void Editors::install(QQmlEngine& engine) {
    // The module is linked statically and has no plugin: register its types once, here.
    static const bool registered = [] {
        qml_register_types_Tonlark_Editors();
        return true;
    }();
    (void)registered;
    Kit::addImportPath(engine);
    // The views this module lends to the screens below it, by name.
    auto provide = [](const char* name) {
        EmbeddedViews::shared().provide(
            QString::fromLatin1(name),
            QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Editors/%1.qml").arg(QString::fromLatin1(name))));
    };
    provide("EqualizerCurveView");
    provide("DuckingEditor");
    provide("ScenePicker");
    // The sample mix is offered only while its voice ships with the program.
    if (SampleMixPlayer::isAvailableIn(SampleMixServices::current())) provide("SampleMixView");
    provide("SceneEditor");
}

}  // namespace tonlark
