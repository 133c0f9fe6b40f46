#pragma once

class QQmlEngine;

namespace tonlark {

class IconTheme;

// The QML module "Tonlark.Shell": the panel's and the windows' frames.
struct Shell final {
    Shell() = delete;
    // Makes the module available to `engine` (after the UI kit's install). The rows show
    // applications' icons from `icons` (none: the generic symbol), which must outlive the engine.
    static void install(QQmlEngine& engine, const IconTheme* icons = nullptr);
};

}  // namespace tonlark
