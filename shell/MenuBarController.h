#pragma once

#include <QObject>
#include <QPointer>
#include <QMargins>
#include <QRect>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/tray/StatusTray.h"

class QQmlComponent;
class QQmlEngine;
class QQuickView;
class QQuickWindow;
class QWindow;

namespace tonlark {

class AppModel;
class Appearance;
class MixerPanelNavigation;
class ShellActions;

// The program's presence in the status area: the status item, the panel under it, the event
// monitors that close the panel (Escape, a click elsewhere), and the mixer and diagnostics
// windows. At start it wires itself into the model (the window openers, the panel's hot key,
// the workspace's hot keys); stop() undoes all of it and shuts the model down.
//
// Panel shows are queued for one turn of the event loop; `pendingPanelShow` is the only record
// of a queued show, each queued call carries its own page, and the first one that finds the
// flag set shows its page. Main thread only.
class MenuBarController final : public QObject {
    Q_OBJECT

public:
    // Where each window sits and how big it is, in points.
    static constexpr QSize mixerSize{1060, 700};
    static constexpr QSize mixerMinimumSize{900, 580};
    static constexpr QSize diagnosticsSize{580, 560};
    static constexpr QSize diagnosticsMinimumSize{500, 420};
    static constexpr QSize settingsSize{720, 640};
    static constexpr int panelGap = 4;
    // A closed mixer or settings window is released after this long; reopening one sooner finds it
    // still made. The diagnostics window is released as soon as it closes (its report is made
    // afresh on every show anyway).
    static constexpr std::chrono::milliseconds closedWindowLifetime{std::chrono::minutes(2)};

    // What the start runs around the making of the panel, when given: `beforeFirstShow` with the
    // panel's window, made with its content, when it is first shown, before its platform window
    // (and so the display's OpenGL for it) is made; `afterFirstShow` right after that show, before
    // the window is first drawn (on a later turn of the event loop).
    struct PanelMaking final {
        std::function<void(QQuickWindow&)> beforeFirstShow;
        std::function<void(QQuickWindow&)> afterFirstShow;
    };

    // `model`, `tray`, `engine` (with the UI kit installed) and `appearance` must outlive it.
    // `actions` is what the hosted views call.
    MenuBarController(AppModel& model, StatusTray& tray, QQmlEngine& engine, Appearance& appearance,
                      ShellActions& actions, QObject* parent = nullptr, const PanelMaking& making = {});
    ~MenuBarController() override;

    // Qt's modules that the panel's screens use, imported on the engine's loader thread from the
    // making of this on, while the caller installs the screens (their types and image providers);
    // the engine's import paths must be complete by then (Kit::addImportPath), since the loader
    // thread reads them while the caller goes on. Its end waits for what is left of the imports: a
    // module's plugin is set up on the engine's thread, and an engine that ended while the loader
    // waits for that would wait for ever. Keep it until the controller is made.
    class ModuleImports final {
    public:
        explicit ModuleImports(QQmlEngine& engine);
        ~ModuleImports();
        ModuleImports(const ModuleImports&) = delete;
        ModuleImports& operator=(const ModuleImports&) = delete;

    private:
        QQmlEngine& engine_;
        std::unique_ptr<QQmlComponent> imports_;
    };
    // Starts reading the panel's screens on the engine's loader thread, while the caller goes on
    // with its own start; making the panel then finds them read (or waits for what is left).
    // Keep the result until the controller is made.
    static std::unique_ptr<QQmlComponent> startLoadingPanel(QQmlEngine& engine);

    void statusItemClicked(StatusClick click);
    void togglePanel();
    void showPendingPanel(bool settingsPage);
    void showPanel(bool settingsPage);
    void handleOutsideClick();
    // The Escape rule; answers whether the key press was consumed.
    bool handlePanelKey(int key, Qt::KeyboardModifiers modifiers, const QWindow* window);
    void showDiagnostics();
    void showMixer();
    // The settings window: the general settings page alone.
    void showSettingsWindow();
    void updateStatusItem();
    void stop();
    // For tests and measurements: how long a closed mixer or settings window is kept.
    void setClosedWindowLifetime(std::chrono::milliseconds lifetime);

    bool pendingPanelShow() const { return pendingPanelShow_; }
    bool stopped() const { return stopped_; }
    bool panelShown() const;
    MixerPanelNavigation& panelNavigation() const { return *panelNavigation_; }
    QQuickView* panelWindow() const { return panel_.get(); }
    QQuickView* mixerWindow() const { return mixerWindow_.get(); }
    QQuickView* diagnosticsWindow() const { return diagnosticsWindow_.get(); }
    QQuickView* settingsWindow() const { return settingsWindow_.get(); }
    // Whether the monitors are installed (until stop).
    bool monitorsInstalled() const { return keyMonitorInstalled_ || outsideClickMonitor_; }

    // Where the panel goes: centred under the item when its place is known (above it when the
    // item sits at the bottom of the screen), else the same way by the pointer, else at the top
    // right of `screen`; always inside it.
    static QRect panelPlacement(QSize panel, std::optional<QRect> item, std::optional<QPoint> pointer, QRect screen);
    // The tallest the panel may be on a screen's available area; its lists scroll in what is left.
    static int panelHeightLimit(QRect screen);
    // Where a window of `wanted` size goes when first shown: centred in `screen` with the window
    // manager's `frame` (title bar and borders) around it, made smaller where the two do not fit,
    // never outside it. The window's own area, without the frame.
    static QRect windowPlacement(QSize wanted, QRect screen, QMargins frame = {});

    // The status item's own menu, for hosts that open it themselves.
    static QString panelSettingsText();
    static QString openMixerText();
    static QString quitText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QQuickView> makeView(const char* file, const QString& title) const;
    void closePanel();
    void placeWindow(QQuickView& window, QSize wanted, QSize minimum) const;
    void showStatusIcon(int level, bool history);
    void observeStatusInputs();
    void queueStatusUpdate();
    // Starts `timer` whenever the window in `slot` hides and stops it when it shows again; the
    // timer's time-out releases the window when it is still hidden.
    void releaseWhenClosed(std::unique_ptr<QQuickView>& slot, QTimer& timer);
    void release(std::unique_ptr<QQuickView>& slot);

    AppModel& model_;
    StatusTray& item_;
    QQmlEngine& engine_;
    Appearance& appearance_;
    ShellActions& actions_;
    // Before the views, which refer to it until they are gone.
    std::unique_ptr<MixerPanelNavigation> panelNavigation_;
    std::unique_ptr<QQuickView> panel_;
    std::function<void(QQuickWindow&)> beforePanelFirstShow_;
    std::function<void(QQuickWindow&)> afterPanelFirstShow_;
    std::unique_ptr<QQuickView> diagnosticsWindow_;
    std::unique_ptr<QQuickView> mixerWindow_;
    std::unique_ptr<QQuickView> settingsWindow_;
    QTimer diagnosticsRelease_;
    QTimer mixerRelease_;
    QTimer settingsRelease_;
    // Where the mixer window was when it was last released: a new one opens there.
    std::optional<QRect> mixerPlace_;
    bool pendingPanelShow_ = false;
    QMetaObject::Connection outsideClickMonitor_;
    bool keyMonitorInstalled_ = false;
    bool stopped_ = false;
    bool statusUpdateQueued_ = false;
    std::vector<QMetaObject::Connection> statusInputs_;
    // Every closure installed elsewhere holds the controller through this token.
    std::shared_ptr<MenuBarController*> alive_;
};

}  // namespace tonlark
