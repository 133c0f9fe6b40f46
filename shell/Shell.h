#pragma once

class QQmlEngine;

namespace tonlark {

// The QML module "Tonlark.Shell": the panel's and the windows' frames.
struct Shell final {
    Shell() = delete;
    // Makes the module available to `engine` (after the UI kit's install).
    static void install(QQmlEngine& engine);
};

}  // namespace tonlark
