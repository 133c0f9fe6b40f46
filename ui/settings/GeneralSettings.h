#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tonlark {

class AppModel;
class PanelDensity;

// What the general settings page shows and does, over the running model: launch at login, the
// panel's density, the version line and the page's buttons. Every value is read from the model
// when asked and every change goes through one model operation (or the shared density flag).
// Not final: the QML engine derives from the types it creates.
class GeneralSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(bool supportsLaunchAtLogin READ supportsLaunchAtLogin NOTIFY modelChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    // The running version, or "Development" when the build names none.
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    explicit GeneralSettings(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);

    bool supportsLaunchAtLogin() const;
    bool launchAtLogin() const;
    bool compact() const;
    void setCompact(bool compact);
    QString version() const;
    static QString versionFor(const QString& version);

    // Asks the model to register or remove the login item; the switch then shows what the
    // login-item service reports.
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);
    Q_INVOKABLE void openPrivacySettings();
    Q_INVOKABLE void showDiagnostics();
    Q_INVOKABLE void openKeyboardSettings();

    // The desktop's sound privacy settings and its keyboard-shortcut settings (where a custom
    // shortcut can run tonlark-actions); each does nothing when the desktop has none.
    std::function<void()> openPrivacy;
    std::function<void()> openKeyboard;

signals:
    void modelChanged();
    void launchAtLoginChanged();
    void compactChanged();

private:
    QPointer<AppModel> model_;
    QPointer<PanelDensity> density_;
};

// Opens the keyboard-shortcut page of the desktop's settings, when one can be found.
void openKeyboardShortcutSettings();

}  // namespace tonlark
