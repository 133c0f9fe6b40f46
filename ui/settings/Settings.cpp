#include "ui/settings/Settings.h"

#include <QQmlEngine>

#include "shell/EmbeddedViews.h"
#include "ui/kit/Kit.h"

void qml_register_types_Tonlark_Settings();

namespace tonlark {

void Settings::install(QQmlEngine& engine) {
    // The module is linked statically and has no plugin: register its types once, here.
    static const bool registered = [] {
        qml_register_types_Tonlark_Settings();
        return true;
    }();
    (void)registered;
    Kit::addImportPath(engine);
    // The views this module lends to the screens below it, by name:
    // EmbeddedViews::shared().provide(QStringLiteral("Name"), QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Settings/Name.qml")));
    EmbeddedViews::shared().provide(QStringLiteral("MasterVolumeSlider"),
                                    QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Settings/MasterVolumeSlider.qml")));
    for (const char* name : {"OutputSettingsSheet", "AppListeningControls", "PinnedAppRow"}) {
        const QString view = QString::fromLatin1(name);
        EmbeddedViews::shared().provide(view, QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Settings/%1.qml").arg(view)));
    }
    EmbeddedViews::shared().provide(QStringLiteral("ShortcutKeycapView"),
                                    QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Settings/ShortcutKeycapView.qml")));
    // The general and automation pages, the history page and the diagnostics screen.
    for (const char* name : {"GeneralSettingsView", "AutomationView", "AudioHistoryView", "DiagnosticsView"}) {
        const QString view = QString::fromLatin1(name);
        EmbeddedViews::shared().provide(view, QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Settings/%1.qml").arg(view)));
    }
}

}  // namespace tonlark
