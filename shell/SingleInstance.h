#pragma once

#include <QObject>
#include <functional>
#include <string>

namespace tonlark {

class ApplicationBus;

// One Tonlark per session: the first start offers its objects on the session bus and takes the
// program's name; a later start finds the name taken and asks the running one to reopen.
struct SingleInstance final {
    SingleInstance() = delete;

    enum class Outcome {
        first,        // this process is the program (also when there is no usable bus)
        reopened,     // the running instance opened its mixer window: end with 0
        unreachable,  // the running instance did not answer: end with an error
    };

    // Offers `application` at the application object's path and then the further objects
    // (`offerObjects`), before the name is taken, so that whoever sees the name finds them.
    // `say` receives what the user should read.
    static Outcome claim(ApplicationBus& bus, QObject& application,
                         const std::function<void(ApplicationBus&)>& offerObjects,
                         const std::function<void(const std::string&)>& say);
};

}  // namespace tonlark
