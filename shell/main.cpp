#include <QQmlEngine>

#include "shell/TonlarkApp.h"
#include "ui/editors/Editors.h"
#include "ui/settings/Settings.h"
#include "ui/window/Window.h"

int main(int argc, char** argv) {
    // Every screen module above the shell, lowest first: each provides the views it lends to
    // the screens below it.
    return tonlark::TonlarkApp::main(argc, argv, [](QQmlEngine& engine) {
        tonlark::Window::install(engine);
        tonlark::Editors::install(engine);
        tonlark::Settings::install(engine);
    });
}
