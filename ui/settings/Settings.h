#pragma once

class QQmlEngine;

namespace tonlark {

// The QML module "Tonlark.Settings": the settings, history and diagnostics screens.
struct Settings final {
    Settings() = delete;
    // Makes the module available to `engine` (after the modules below it) and provides its
    // views to the screens that host them (EmbeddedViews).
    static void install(QQmlEngine& engine);
};

}  // namespace tonlark
