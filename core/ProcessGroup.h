#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tonlark {

// What the desktop records about the application a process was started as: the control group
// the session's service manager keeps it in, and the Flatpak sandbox it may run in. Texts come
// from the process table (a process's "cgroup" file and its sandbox's ".flatpak-info"); every
// operation is pure.
struct ProcessGroup final {
    ProcessGroup() = delete;

    // Texts of this many bytes or more are not read.
    static constexpr std::size_t textLimit = 262144;

    // The unit the desktop launched an application in, named as
    // "app-[<launcher>-]<application id>-<random>.scope" or
    // "app-[<launcher>-]<application id>[@<random>].service", the id with "\xNN" escapes.
    struct AppUnit final {
        std::string unit;           // the unit's name, as written
        std::string launcher;       // "gnome", "flatpak", ...; empty when the name has none
        std::string applicationID;  // unescaped
        friend bool operator==(const AppUnit&, const AppUnit&) = default;
    };

    // One run of a Flatpak application: its id and the instance it runs as.
    struct Sandbox final {
        std::string applicationID;
        std::string instance;  // the instance id, or the application unit it runs in
        friend bool operator==(const Sandbox&, const Sandbox&) = default;
    };

    // The process's control group from its "cgroup" file: the path of the unified hierarchy
    // ("0::<path>"), else that of the service manager's own hierarchy ("<n>:name=systemd:<path>").
    // Nothing when neither is there, the path is not absolute, or the text is too long.
    static std::optional<std::string> controlGroup(std::string_view cgroupText);

    // The innermost application unit on a control group's path; nothing when there is none.
    static std::optional<AppUnit> appUnit(std::string_view controlGroup);

    // The sandbox an information file describes ("name" in "[Application]", "instance-id" in
    // "[Instance]"); nothing without an application id, or for a text that is too long.
    static std::optional<Sandbox> sandboxFromInfo(std::string_view infoText);

    // The sandbox of a process: from its information file when there is one, else from a
    // Flatpak application unit in its control group (the instance is then that unit).
    static std::optional<Sandbox> sandbox(const std::optional<std::string>& infoText,
                                          const std::optional<std::string>& controlGroup);
};

}  // namespace tonlark
