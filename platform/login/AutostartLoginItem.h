#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/login/LoginItemService.h"

namespace tonlark {

// The login item of a freedesktop session: a desktop entry in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, default ~/.config/autostart) whose Exec line starts the
// program's executable. The item is enabled while that file exists, starts this executable and
// is neither hidden nor switched off. One the user switched off in the desktop's settings
// (Hidden=true or X-GNOME-Autostart-enabled=false) reads as requiresApproval: only the user turns
// it on again. An entry whose Exec names another program (the program moved) reads as not
// registered, and registering rewrites it. Registering writes the entry atomically,
// unregistering removes it.
class AutostartLoginItem final : public LoginItemService {
public:
    // `fileName` names the entry inside the folder (for example "com.brantel.Tonlark.desktop").
    AutostartLoginItem(std::filesystem::path autostartFolder, std::string fileName, std::string displayName,
                       std::string executablePath);

    // The standard folder of the current user, with this program's executable.
    static AutostartLoginItem forCurrentUser(std::string fileName, std::string displayName);
    static std::filesystem::path standardFolder();

    LoginItemStatus status() const override;
    // Throws LoginItemError when the executable path is not absolute, holds a control
    // character, or the file cannot be written. Leaves an entry the user switched off as it is
    // unless `byUser`.
    void registerItem(bool byUser) override;
    // Throws LoginItemError when an existing entry cannot be removed.
    void unregisterItem() override;
    // Nothing to show: these desktops ask for no approval.
    void openSystemSettingsLoginItems() override {}

    const std::filesystem::path& entryPath() const { return entryPath_; }
    // The desktop entry's text for the executable, quoted as the entry format requires.
    std::string entryText() const;
    // One argument of an Exec line: double quotes around it, with '"', '`', '$' and '\'
    // escaped and '%' doubled, then the backslashes escaped again for the string value.
    static std::string quotedExecArgument(std::string_view argument);

private:
    std::filesystem::path entryPath_;
    std::string displayName_;
    std::string executablePath_;
};

// A login item that lives in memory, for tests and for builds that have no login service:
// the status is whatever the last successful change made it (or what the test set), and the
// next registration or removal can be made to fail or to need approval.
class MemoryLoginItem final : public LoginItemService {
public:
    explicit MemoryLoginItem(LoginItemStatus status = LoginItemStatus::notRegistered) : status_(status) {}

    LoginItemStatus status() const override { return status_; }
    // Without `byUser`, an item that requires approval stays so.
    void registerItem(bool byUser) override;
    void unregisterItem() override;
    void openSystemSettingsLoginItems() override { ++settingsOpened; }

    void setStatus(LoginItemStatus status) { status_ = status; }

    // The next registerItem / unregisterItem throws this text (once) and changes nothing.
    std::string failNext;
    // Registration ends in requiresApproval instead of enabled.
    bool needsApproval = false;
    int registerCalls = 0;
    int unregisterCalls = 0;
    int settingsOpened = 0;

private:
    LoginItemStatus status_;
};

}  // namespace tonlark
