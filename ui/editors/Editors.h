#pragma once

class QQmlEngine;

namespace tonlark {

// The QML module "Tonlark.Editors": the scene, ducking and equaliser editors and the sample mix.
struct Editors final {
    Editors() = delete;
    // Makes the module available to `engine` (after the modules below it) and provides its
    // views to the screens that host them (EmbeddedViews).
    static void install(QQmlEngine& engine);
};

}  // namespace tonlark
