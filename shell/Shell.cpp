#include "shell/Shell.h"

#include <QQmlEngine>

#include "platform/icons/IconTheme.h"
#include "shell/AppIcons.h"
#include "ui/kit/Kit.h"

void qml_register_types_Tonlark_Shell();

namespace tonlark {

void Shell::install(QQmlEngine& engine, const IconTheme* icons) {
    // The module is linked statically and has no plugin: register its types once, here.
    static const bool registered = [] {
        qml_register_types_Tonlark_Shell();
        return true;
    }();
    (void)registered;
    Kit::addImportPath(engine);
    if (!engine.imageProvider(QStringLiteral("appicon"))) {
        static const FixedIconTheme none;
        engine.addImageProvider(QStringLiteral("appicon"), new AppIconProvider(icons ? *icons : none));
    }
}

}  // namespace tonlark
