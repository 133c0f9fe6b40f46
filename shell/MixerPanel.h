#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/RecoveryKind.h"

namespace tonlark {

class AppModel;
class MixerPanelNavigation;
class ShellActions;

// What the panel shows and what its buttons do, over the running model. The panel's views bind
// to it and call its actions; every action reads the model at the moment of the click.
//
// Set `model`, `navigation` and `actions` (the shell's) once, from the panel's frame.
// Not final: the QML engine derives from the types it creates.
class MixerPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QObject* navigation READ navigationObject WRITE setNavigationObject NOTIFY navigationChanged)
    Q_PROPERTY(QObject* actions READ actionsObject WRITE setActionsObject NOTIFY actionsChanged)
    // The model's workspace (scenes, library and listening settings), for the views that act on it.
    Q_PROPERTY(QObject* workspace READ workspaceObject NOTIFY modelChanged)

    // The panel's density, stored as "compactMixerPanel" (default false).
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    Q_PROPERTY(int panelWidth READ panelWidthValue CONSTANT)
    Q_PROPERTY(bool showingSettings READ showingSettings NOTIFY stateChanged)

    // What the main page shows in place of the application list (a value of Content).
    Q_PROPERTY(int content READ content NOTIFY stateChanged)
    Q_PROPERTY(bool showsLatestSound READ showsLatestSound NOTIFY stateChanged)
    // The header's badge: none, "Paused" (caution) or "Live" (live).
    Q_PROPERTY(int badge READ badge NOTIFY stateChanged)
    Q_PROPERTY(int pinnedCount READ pinnedCount NOTIFY stateChanged)
    // The pinned list's height while discovery is off: min(74 × n + 34, 184), 0 without entries.
    Q_PROPERTY(int pinnedListHeight READ pinnedListHeight NOTIFY stateChanged)

    // The recovery notice: shown while the model has an error.
    Q_PROPERTY(bool showsRecovery READ showsRecovery NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // The notice while the settings cannot be saved; empty while they can.
    Q_PROPERTY(QString saveProblemText READ saveProblemText NOTIFY stateChanged)
    // A value of the enum RecoveryKind (general 0 … shortcutTarget 4).
    Q_PROPERTY(int recoveryKind READ recoveryKind NOTIFY stateChanged)

    // The session actions: the first control (a value of SessionControl) and whether it acts.
    Q_PROPERTY(int sessionControl READ sessionControl NOTIFY stateChanged)
    // The same where a disabled pause button is hidden (the mixer window's header bar).
    Q_PROPERTY(int sessionControlHidingPause READ sessionControlHidingPause NOTIFY stateChanged)
    Q_PROPERTY(bool pauseEnabled READ pauseEnabled NOTIFY stateChanged)

    // The settings page: the panel shortcut's failure (empty while it works) and the version line.
    Q_PROPERTY(QString shortcutFailure READ shortcutFailure NOTIFY shortcutFailureChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    enum Content { Paused, Sections, CompactMixer, Introduction };
    Q_ENUM(Content)
    enum Badge { NoBadge, PausedBadge, LiveBadge };
    Q_ENUM(Badge)
    enum SessionControl { NoControl, ResumeControl, PauseControl };
    Q_ENUM(SessionControl)

    static constexpr const char* compactKey = "compactMixerPanel";
    static constexpr int panelWidth = 428;

    // The notice's buttons for a kind, from the leading edge: "privacy", "retry", "quit",
    // "dismiss", "chooseTarget", "diagnostics".
    static QStringList recoveryActions(RecoveryKind kind);
    // The pinned list's height for n pinned applications.
    static int pinnedListHeightFor(int count);
    // The first control of the session actions.
    static SessionControl sessionControlFor(bool paused, bool enabled, bool hideDisabledPause);

    explicit MixerPanel(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QObject* workspaceObject() const;
    QObject* navigationObject() const;
    void setNavigationObject(QObject* navigation);
    QObject* actionsObject() const;
    void setActionsObject(QObject* actions);

    int panelWidthValue() const { return panelWidth; }
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    bool showingSettings() const;
    int content() const;
    bool showsLatestSound() const;
    int badge() const;
    int pinnedCount() const;
    int pinnedListHeight() const { return pinnedListHeightFor(pinnedCount()); }
    bool showsRecovery() const;
    QString errorText() const;
    QString saveProblemText() const;
    int recoveryKind() const;
    int sessionControl() const;
    int sessionControlHidingPause() const;
    bool pauseEnabled() const;

    Q_INVOKABLE QStringList recoveryActionsFor(int kind) const;

    // The web pages the settings page links to.
    enum WebPage { SupportPage, PrivacyPolicyPage, MakerPage };
    Q_ENUM(WebPage)
    static QString webAddress(WebPage page);
    // The version line: "Tonlark <version>", or "Tonlark Development" without a version.
    static QString versionTextFor(const QString& version);

    QString shortcutFailure() const;
    QString versionText() const;

    // Opens a web address (the desktop's browser by default).
    std::function<void(const QString&)> openAddress;
    // Opens the desktop's privacy settings for sound (the notice's "Privacy settings").
    std::function<void()> openPrivacy;

    // Pages.
    Q_INVOKABLE void showSettings();
    Q_INVOKABLE void back();
    // The header, the footer and the introduction.
    Q_INVOKABLE void openMixer();
    Q_INVOKABLE void openHistory();
    Q_INVOKABLE void startFromIntroduction();
    // The session actions.
    Q_INVOKABLE void pauseControl();
    Q_INVOKABLE void resumeControl();
    Q_INVOKABLE void resetControl();
    // The recovery notice.
    Q_INVOKABLE void retryRecovery();
    Q_INVOKABLE void chooseShortcutTarget();
    Q_INVOKABLE void dismissRecovery();
    Q_INVOKABLE void showDiagnostics();
    Q_INVOKABLE void openPrivacySettings();
    Q_INVOKABLE void quitRestoringAudio();
    // The settings page.
    Q_INVOKABLE void openMixerSettings();
    Q_INVOKABLE void retryPanelShortcut();
    Q_INVOKABLE void openWebPage(int page);

signals:
    void modelChanged();
    void navigationChanged();
    void actionsChanged();
    void compactChanged();
    void stateChanged();
    void shortcutFailureChanged();

private:
    void watchModel();

    QPointer<AppModel> model_;
    QPointer<MixerPanelNavigation> navigation_;
    QPointer<ShellActions> actions_;
    bool compact_ = false;
};

}  // namespace tonlark
