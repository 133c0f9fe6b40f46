// Launch at login: automatic registration while the user has never chosen, the user's switch,
// and removing a development build's login item.

#include <exception>
#include <string>

#include "model/AppModel.h"
#include "platform/login/LoginItemService.h"

namespace tonlark {

namespace {

// For automatic registration only the presence of this key counts; a stored false is a decision
// too.
constexpr const char* userChoiceKey = "launchAtLogin.userChoice";
constexpr const char* approvalText =
    "Switch Tonlark\u2019s autostart entry on in the desktop\u2019s startup settings to restore app control "
    "after signing in.";
constexpr const char* registrationFailedPrefix = "Could not enable launch at login: ";
constexpr const char* developmentItemText =
    "Remove this development build\u2019s autostart entry in the desktop\u2019s startup settings to stop it "
    "from opening at login.";

}  // namespace

bool AppModel::loginItemEnabled() const {
    return services_.loginItems != nullptr && services_.loginItems->status() == LoginItemStatus::enabled;
}

// An item that is already enabled is only noted, not registered again. No choice is stored on any
// path, so a later call tries again after a failure.
void AppModel::syncLaunchAtLogin() {
    LoginItemService* items = services_.loginItems;
    if (!supportsLaunchAtLogin_ || items == nullptr) return;
    if (loginDefaults_.hasObject(userChoiceKey)) return;  // the user decided
    if (items->status() == LoginItemStatus::enabled) {
        assign(launchAtLogin_, true, &AppModel::launchAtLoginUpdated);
        return;
    }
    try {
        items->registerItem(false);
    } catch (const std::exception& failure) {
        setError(registrationFailedPrefix + std::string(failure.what()));
        assign(launchAtLogin_, items->status() == LoginItemStatus::enabled, &AppModel::launchAtLoginUpdated);
        return;
    }
    // Asked again because a registration that did not throw may still wait for approval;
    // launchAtLogin_ is then false and the text tells the user what to do.
    const LoginItemStatus status = items->status();
    assign(launchAtLogin_, status == LoginItemStatus::enabled, &AppModel::launchAtLoginUpdated);
    if (status == LoginItemStatus::requiresApproval) setError(std::string(approvalText));
}

// The choice is stored only once the service has taken the request without an exception, and for
// off as well as on, so syncLaunchAtLogin leaves the item alone from then on.
void AppModel::setLaunchAtLogin(bool enabled) {
    LoginItemService* items = services_.loginItems;
    if (!supportsLaunchAtLogin_ || items == nullptr) return;
    try {
        if (enabled) {
            items->registerItem(true);
        } else {
            items->unregisterItem();
        }
    } catch (const std::exception& failure) {
        // The choice is not stored, so automatic registration may still happen later.
        setError(std::string(failure.what()));
        // The switch shows what the service reports, not what was asked for.
        assign(launchAtLogin_, items->status() == LoginItemStatus::enabled, &AppModel::launchAtLoginUpdated);
        return;
    }
    loginDefaults_.setBool(userChoiceKey, enabled);
    const LoginItemStatus status = items->status();
    assign(launchAtLogin_, status == LoginItemStatus::enabled, &AppModel::launchAtLoginUpdated);
    if (status == LoginItemStatus::requiresApproval) items->openSystemSettingsLoginItems();
}

// Removes the item first and shows the text only if that throws. An item awaiting approval is
// removed as well; the stored choice and launchAtLogin_ are not touched.
void AppModel::warnDevelopmentLoginItem() {
    LoginItemService* items = services_.loginItems;
    if (items == nullptr) return;
    const LoginItemStatus status = items->status();
    if (status != LoginItemStatus::enabled && status != LoginItemStatus::requiresApproval) return;
    try {
        items->unregisterItem();
    } catch (const std::exception&) {
        setError(std::string(developmentItemText));
    }
}

}  // namespace tonlark
