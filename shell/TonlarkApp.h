#pragma once

#include <functional>

class QQmlEngine;

namespace tonlark {

class ApplicationBus;

// The program: one instance per user session, no window at launch, its item in the status
// area. A second start asks the running instance to open its mixer window and ends with 0.
struct TonlarkApp final {
    TonlarkApp() = delete;

    // Runs the program; the exit status. `installScreens` installs the screen modules above the
    // shell into the program's engine, after the kit and the shell.
    static int main(int argc, char** argv, const std::function<void(QQmlEngine&)>& installScreens = {});
    // Offers the program's further objects on the session bus, before the name is taken.
    static void registerBusObjects(ApplicationBus& bus);
};

}  // namespace tonlark
