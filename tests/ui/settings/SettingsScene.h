#pragma once

// A view scene with every screen module installed, in the order the program installs them.

#include <QQmlEngine>

#include "shell/Shell.h"
#include "support/QuickScene.h"
#include "ui/editors/Editors.h"
#include "ui/settings/Settings.h"
#include "ui/window/Window.h"

namespace tonlark::testing {

inline void installScreenModules(QQmlEngine& engine) {
    Shell::install(engine);
    Window::install(engine);
    Editors::install(engine);
    Settings::install(engine);
}

}  // namespace tonlark::testing
