/*
 * Passes the settings page's reads and writes on to the app model and to the density object
 * obtained from it, keeping no copy of their values. Until a model is set, the switches read false
 * and changes to them have no effect. Signals from both objects are passed on as this object's
 * own. The buttons for the desktop's settings call replaceable functions, which the constructor
 * fills with defaults.
 */
#include "ui/settings/GeneralSettings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "model/AppModel.h"
#include "shell/PanelDensity.h"
#include "shell/SoundSettings.h"

namespace tonlark {

void openKeyboardShortcutSettings() {
    const struct {
        const char* program;
        QStringList arguments;
    } candidates[] = {
        {"gnome-control-center", {QStringLiteral("keyboard")}},
        {"systemsettings", {QStringLiteral("kcm_keys")}},
        {"xfce4-keyboard-settings", {}},
    };
    // The order decides: the first program found on the search path is started and the rest are
    // not tried. When none is found, nothing happens.
    for (const auto& candidate : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        if (path.isEmpty()) continue;
        // Started detached, so the settings window can outlive this program.
        QProcess::startDetached(path, candidate.arguments);
        return;
    }
}

GeneralSettings::GeneralSettings(QObject* parent)
    : QObject(parent), openPrivacy(openDesktopSoundSettings), openKeyboard(openKeyboardShortcutSettings) {}

QObject* GeneralSettings::modelObject() const { return model_; }

void GeneralSettings::setModelObject(QObject* model) {
    auto* typed = qobject_cast<AppModel*>(model);
    if (typed == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    // The density object came from the old model, so it is let go together with it; otherwise its
    // changes would still be reported here.
    if (density_) disconnect(density_, nullptr, this, nullptr);
    model_ = typed;
    density_ = nullptr;
    if (model_) {
        connect(model_, &AppModel::launchAtLoginUpdated, this, &GeneralSettings::launchAtLoginChanged);
        density_ = &PanelDensity::of(*model_);
        connect(density_, &PanelDensity::compactChanged, this, &GeneralSettings::compactChanged);
    }
    // The values now come from another model, so they are announced without comparing old and new.
    emit modelChanged();
    emit launchAtLoginChanged();
    emit compactChanged();
}

bool GeneralSettings::supportsLaunchAtLogin() const { return model_ && model_->supportsLaunchAtLogin(); }

bool GeneralSettings::launchAtLogin() const { return model_ && model_->launchAtLogin(); }

bool GeneralSettings::compact() const { return density_ && density_->compact(); }

void GeneralSettings::setCompact(bool compact) {
    // No signal is sent here, because the density object's own compactChanged is already passed
    // on.
    if (density_) density_->setCompact(compact);
}

QString GeneralSettings::versionFor(const QString& version) {
    return version.isEmpty() ? QStringLiteral("Development") : version;
}

QString GeneralSettings::version() const { return versionFor(QCoreApplication::applicationVersion()); }

void GeneralSettings::setLaunchAtLogin(bool enabled) {
    if (model_) model_->setLaunchAtLogin(enabled);
    // The switch shows the model's answer even when the model's value did not change.
    emit launchAtLoginChanged();
}

void GeneralSettings::openPrivacySettings() {
    if (openPrivacy) openPrivacy();
}

void GeneralSettings::showDiagnostics() {
    // Two things can be absent: the model, and the callable it holds for showing the window.
    if (model_ && model_->showDiagnostics) model_->showDiagnostics();
}

void GeneralSettings::openKeyboardSettings() {
    if (openKeyboard) openKeyboard();
}

}  // namespace tonlark
