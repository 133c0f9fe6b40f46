#include "ui/kit/Kit.h"

#include <QGuiApplication>
#include <QQmlEngine>

#include "ui/kit/KitAccessible.h"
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
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (!engine.imageProvider(QStringLiteral("symbol"))) {
        engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    }
    if (qGuiApp) QGuiApplication::setFont(Typography::font(Typography::TextStyle::body));
    Theme::setAppearance(engine, appearance);
}

}  // namespace tonlark
