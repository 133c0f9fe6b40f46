#include "shell/MenuBarController.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>
#include <cmath>
#include <malloc.h>

#include "library/MixerWorkspace.h"
#include "library/PanelShortcut.h"
#include "model/AppModel.h"
#include "model/AudioHistory.h"
#include "platform/appearance/Appearance.h"
#include "platform/x11/X11Windows.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/ShellActions.h"
#include "shell/StatusIcon.h"

namespace tonlark {

namespace {

const QString shellModule = QStringLiteral("qrc:/qt/qml/Tonlark/Shell/");
const char* const panelFile = "PanelFrame.qml";
// Qt's modules that the panel's screens import.
const char* const qtModuleImports =
    "import QtQuick\n"
    "import QtQuick.Layouts\n"
    "import QtQuick.Templates\n"
    "import Qt.labs.platform\n";

// A document that imports them and makes nothing.
QByteArray qtModulesDocument() { return QByteArray(qtModuleImports) + "QtObject {}\n"; }

// Runs `work` with the controller on a later turn of the event loop, when it still exists.
void later(const std::shared_ptr<MenuBarController*>& alive, std::function<void(MenuBarController&)> work) {
    std::weak_ptr<MenuBarController*> weak = alive;
    QTimer::singleShot(0, qApp, [weak, work = std::move(work)] {
        if (auto token = weak.lock()) work(**token);
    });
}

// Fits a window and the frame the window manager drew around it into `area` (in points): a moment
// after the window is first exposed, when the window manager has framed it. Window managers differ
// in where they put a window asked for a place (the window there, or its frame there), so the
// window is moved by how far it lies off its place, as the X server has it, and looked at again.
// It goes with the window.
class FrameFit final : public QObject {
public:
    FrameFit(QWindow& window, QRect area) : QObject(&window), window_(window), area_(area) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose && window_.isExposed()) {
            window_.removeEventFilter(this);
            later();
        }
        return false;
    }

private:
    static constexpr int settleTime = 200;  // ms for the window manager to frame and place it
    // The looks after each move, at most.
    static constexpr int passes = 3;

    void later() {
        QTimer::singleShot(settleTime, this, [this] {
            if (fit() && ++pass_ < passes) {
                later();
            } else {
                deleteLater();
            }
        });
    }

    // True when it moved the window.
    bool fit() {
        const std::optional<X11Windows::Framed> now = X11Windows::framedPlace(window_);
        if (!now) return false;
        // In points, the frame rounded up and the area kept within the screen.
        const qreal ratio = std::max<qreal>(1, window_.devicePixelRatio());
        const auto points = [ratio](int pixels) { return int(std::ceil(pixels / ratio)); };
        const QMargins frame(points(now->window.left() - now->frame.left()), points(now->window.top() - now->frame.top()),
                             points(now->frame.right() - now->window.right()),
                             points(now->frame.bottom() - now->window.bottom()));
        const QRect area = window_.screen() ? area_.intersected(window_.screen()->geometry()) : area_;
        const QPointF at(now->window.left() / ratio, now->window.top() / ratio);
        const QSizeF size(now->window.width() / ratio, now->window.height() / ratio);
        const QRectF framed(at - QPointF(frame.left(), frame.top()),
                            size + QSizeF(frame.left() + frame.right(), frame.top() + frame.bottom()));
        if (QRectF(area).contains(framed)) return false;
        const QRect wanted = MenuBarController::windowPlacement(size.toSize(), area, frame);
        const QPointF by = QPointF(wanted.topLeft()) - at;
        window_.setMinimumSize(window_.minimumSize().boundedTo(wanted.size()));
        window_.resize(wanted.size());
        window_.setPosition(window_.position() + by.toPoint());
        return true;
    }

    QWindow& window_;
    QRect area_;
    int pass_ = 0;
};

// The panel's colour for the icon: light on a dark panel, dark on a light one.
QColor iconColor(const Appearance& appearance) {
    return appearance.dark() ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x1E, 0x1E, 0x1E);
}

// True while the keyboard focus is inside one of the window's popups (a menu, a popover, a
// dialog): they sit on the window's overlay.
bool focusInPopup(const QQuickWindow& window) {
    for (const QQuickItem* item = window.activeFocusItem(); item; item = item->parentItem()) {
        if (item->inherits("QQuickOverlay")) return true;
    }
    return false;
}

}  // namespace

MenuBarController::MenuBarController(AppModel& model, StatusTray& tray, QQmlEngine& engine, Appearance& appearance,
                                     ShellActions& actions, QObject* parent, const PanelMaking& making)
    : QObject(parent),
      model_(model),
      item_(tray),
      engine_(engine),
      appearance_(appearance),
      actions_(actions),
      panelNavigation_(std::make_unique<MixerPanelNavigation>()),
      alive_(std::make_shared<MenuBarController*>(this)) {
    std::weak_ptr<MenuBarController*> weak = alive_;
    // The hot key is taken before anything else, and above all before the status item is announced:
    // a user who sees the item may press the key at once. A press before the event loop runs waits
    // in the display's queue and reaches togglePanel, whose show is queued after this constructor.
    if (PanelShortcut* shortcut = model_.panelShortcut()) {
        shortcut->setAction([weak] {
            if (auto token = weak.lock()) (*token)->togglePanel();
        });
        shortcut->registerHotKey();
    }

    for (QTimer* timer : {&diagnosticsRelease_, &mixerRelease_, &settingsRelease_}) timer->setSingleShot(true);
    diagnosticsRelease_.setInterval(0);
    connect(&diagnosticsRelease_, &QTimer::timeout, this, [this] { release(diagnosticsWindow_); });
    connect(&mixerRelease_, &QTimer::timeout, this, [this] { release(mixerWindow_); });
    connect(&settingsRelease_, &QTimer::timeout, this, [this] { release(settingsWindow_); });
    setClosedWindowLifetime(closedWindowLifetime);

    // The panel: a frameless window above the others that follows its content's size.
    panel_ = makeView(panelFile, QStringLiteral("Tonlark"));
    beforePanelFirstShow_ = making.beforeFirstShow;
    afterPanelFirstShow_ = making.afterFirstShow;
    panel_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel_->setResizeMode(QQuickView::SizeViewToRootObject);

    // A click elsewhere: the keyboard focus leaves every window of the program. A click in the
    // program's own mixer window keeps the panel open.
    outsideClickMonitor_ = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [weak](QWindow* focus) {
        auto token = weak.lock();
        if (!token || focus) return;
        (*token)->handleOutsideClick();
    });
    // Escape: the key presses of the program's windows pass this filter first.
    qApp->installEventFilter(this);
    keyMonitorInstalled_ = true;

    showStatusIcon(0, false);
    item_.setToolTip(StatusIcon::toolTip(false));
    item_.setAccessibleTexts(StatusIcon::accessibleLabel(false), StatusIcon::accessibleValue(false, 0));
    item_.setClickHandler([weak](StatusClick click) {
        if (auto token = weak.lock()) (*token)->statusItemClicked(click);
    });
    item_.setMenu({
        {panelSettingsText(), [weak] {
             if (auto token = weak.lock()) (*token)->statusItemClicked(StatusClick::secondary);
         }},
        {openMixerText(), [weak] {
             if (auto token = weak.lock()) (*token)->actions_.openMixer();
         }},
        {quitText(), [weak] {
             if (auto token = weak.lock()) (*token)->actions_.quitRestoringAudio();
         }},
    });

    model_.showDiagnostics = [weak] {
        if (auto token = weak.lock()) (*token)->showDiagnostics();
    };
    model_.showMixer = [weak] {
        if (auto token = weak.lock()) (*token)->showMixer();
    };
    QPointer<AppModel> weakModel(&model_);
    model_.showHistory = [weakModel] {
        if (weakModel) weakModel->openMixer(MixerSection::history);
    };

    model_.mixer().setShortcutsActive(true);
    model_.mixer().registerShortcuts();

    if (!stopped_) {
        updateStatusItem();
        observeStatusInputs();
    }
    connect(&appearance_, &Appearance::changed, this, [this] { queueStatusUpdate(); });
}

MenuBarController::~MenuBarController() {
    alive_.reset();
    if (keyMonitorInstalled_ && qApp) qApp->removeEventFilter(this);
}

MenuBarController::ModuleImports::ModuleImports(QQmlEngine& engine) : engine_(engine) {
    imports_ = std::make_unique<QQmlComponent>(
        &engine,
        QUrl(QStringLiteral("data:text/plain,") + QString::fromLatin1(QUrl::toPercentEncoding(qtModulesDocument()))),
        QQmlComponent::Asynchronous);
}

MenuBarController::ModuleImports::~ModuleImports() {
    // Waiting for the same imports here sets up the plugins the loader thread asks this thread for.
    if (imports_->isLoading()) QQmlComponent(&engine_).setData(qtModulesDocument(), QUrl());
}

std::unique_ptr<QQmlComponent> MenuBarController::startLoadingPanel(QQmlEngine& engine) {
    // The modules the panel's screens import are imported here first (what is left of them after
    // ModuleImports): a module's plugin is set up on the engine's thread, and the loader
    // thread would wait for this thread at the first of them until the panel is made.
    {
        QQmlComponent imports(&engine);
        imports.setData(QByteArray(qtModuleImports) +
                            "import Tonlark.Kit\n"
                            "import Tonlark.Shell\n"
                            "QtObject {}\n",
                        QUrl());
    }
    return std::make_unique<QQmlComponent>(&engine, QUrl(shellModule + QString::fromLatin1(panelFile)),
                                           QQmlComponent::Asynchronous);
}

std::unique_ptr<QQuickView> MenuBarController::makeView(const char* file, const QString& title) const {
    const QUrl source(shellModule + QString::fromLatin1(file));
    auto component = std::make_unique<QQmlComponent>(&engine_, source);
    QObject* content = nullptr;
    if (component->isReady()) {
        content = component->createWithInitialProperties({
            {QStringLiteral("model"), QVariant::fromValue<QObject*>(&model_)},
            {QStringLiteral("navigation"), QVariant::fromValue<QObject*>(panelNavigation_.get())},
            {QStringLiteral("shell"), QVariant::fromValue<QObject*>(&actions_)},
        });
    }
    auto view = std::make_unique<QQuickView>(&engine_, nullptr);
    view->setTitle(title);
    view->setColor(Qt::transparent);
    // The window shows the component's errors, if any, and owns both.
    component->setParent(view.get());
    view->setContent(source, component.release(), content);
    return view;
}

void MenuBarController::setClosedWindowLifetime(std::chrono::milliseconds lifetime) {
    mixerRelease_.setInterval(lifetime);
    settingsRelease_.setInterval(lifetime);
}

void MenuBarController::releaseWhenClosed(std::unique_ptr<QQuickView>& slot, QTimer& timer) {
    connect(slot.get(), &QWindow::visibleChanged, &timer, [&timer](bool visible) {
        if (visible) {
            timer.stop();
        } else {
            timer.start();
        }
    });
}

void MenuBarController::release(std::unique_ptr<QQuickView>& slot) {
    if (!slot || slot->isVisible()) return;
    if (&slot == &mixerWindow_) mixerPlace_ = QRect(slot->position(), slot->size());
    slot.reset();
    engine_.trimComponentCache();
    // The freed pages of the window's items and images go back to the system.
    malloc_trim(0);
}

bool MenuBarController::panelShown() const { return panel_ && panel_->isVisible(); }

void MenuBarController::closePanel() {
    if (panel_ && panel_->isVisible()) panel_->close();
}

void MenuBarController::statusItemClicked(StatusClick click) {
    if (click == StatusClick::secondary) {
        pendingPanelShow_ = false;
        closePanel();
        pendingPanelShow_ = true;
        later(alive_, [](MenuBarController& c) { c.showPendingPanel(true); });
        return;
    }
    togglePanel();
}

void MenuBarController::togglePanel() {
    if (panelShown()) {
        closePanel();
    } else if (pendingPanelShow_) {
        pendingPanelShow_ = false;
    } else {
        pendingPanelShow_ = true;
        later(alive_, [](MenuBarController& c) { c.showPendingPanel(false); });
    }
}

void MenuBarController::showPendingPanel(bool settingsPage) {
    if (!pendingPanelShow_) return;
    pendingPanelShow_ = false;
    showPanel(settingsPage);
}

QString MenuBarController::panelSettingsText() { return tr("Panel settings\u2026"); }
QString MenuBarController::openMixerText() { return tr("Open Mixer"); }
QString MenuBarController::quitText() { return tr("Quit Tonlark"); }

QRect MenuBarController::panelPlacement(QSize panel, std::optional<QRect> item, std::optional<QPoint> pointer,
                                        QRect screen) {
    if (!item && pointer) item = QRect(*pointer, QSize(1, 1));
    QPoint origin;
    if (item) {
        origin.setX(item->center().x() - panel.width() / 2);
        const bool itemAtBottom = item->center().y() > screen.center().y();
        origin.setY(itemAtBottom ? item->top() - panelGap - panel.height() : item->bottom() + 1 + panelGap);
    } else {
        origin = QPoint(screen.right() + 1 - panelGap - panel.width(), screen.top() + panelGap);
    }
    origin.setX(std::clamp(origin.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - panel.width())));
    origin.setY(std::clamp(origin.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - panel.height())));
    return QRect(origin, panel);
}

int MenuBarController::panelHeightLimit(QRect screen) { return std::max(screen.height() - 2 * panelGap, 200); }

QRect MenuBarController::windowPlacement(QSize wanted, QRect screen, QMargins frame) {
    const QRect inside = screen.marginsRemoved(frame);
    const QSize size = wanted.boundedTo(inside.size()).expandedTo(QSize(1, 1));
    QRect placed(QPoint(), size);
    placed.moveCenter(inside.center());
    placed.moveLeft(std::max(placed.left(), inside.left()));
    placed.moveTop(std::max(placed.top(), inside.top()));
    return placed;
}

void MenuBarController::showPanel(bool settingsPage) {
    if (stopped_ || !panel_) return;
    model_.refreshOutputs();
    panelNavigation_->setShowingSettings(settingsPage);

    const std::optional<QRect> itemPlace = item_.geometry();
    const QPoint pointer = QCursor::pos();
    QScreen* screen = itemPlace ? QGuiApplication::screenAt(itemPlace->center()) : nullptr;
    if (!screen) screen = QGuiApplication::screenAt(pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QRect whole = screen ? screen->geometry() : area;

    QSize size = panel_->size();
    if (QQuickItem* root = panel_->rootObject()) {
        root->setProperty("maximumHeight", panelHeightLimit(area));
        size = QSize(int(std::ceil(root->implicitWidth())), int(std::ceil(root->implicitHeight())));
        if (size.isEmpty()) size = QSize(int(root->width()), int(root->height()));
    }
    // The pointer stands for the item when the host does not tell where the item is (it has just
    // clicked it, often on the desktop's own panel, outside the available area), but only while it
    // is on the screen; a pointer that was never moved sits at the origin.
    const std::optional<QPoint> near =
        !itemPlace && whole.contains(pointer) && pointer != QPoint() ? std::optional(pointer) : std::nullopt;
    const QRect placed = panelPlacement(size, itemPlace, near, area);
    panel_->setGeometry(placed);
    if (auto beforeShow = std::exchange(beforePanelFirstShow_, nullptr)) beforeShow(*panel_);
    if (!panel_->isVisible()) {
        // Each showing may map a new X window, and the window manager forgets these hints when a
        // window is withdrawn: give them again before every show.
        X11Windows::showAsPanel(*panel_);
    }
    panel_->show();
    if (auto afterShow = std::exchange(afterPanelFirstShow_, nullptr)) afterShow(*panel_);
    // A window manager may place a new window by its own rules; the panel goes where it belongs.
    if (panel_->position() != placed.topLeft()) panel_->setPosition(placed.topLeft());
    panel_->raise();
    panel_->requestActivate();
}

void MenuBarController::placeWindow(QQuickView& window, QSize wanted, QSize minimum) const {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window.resize(wanted);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = windowPlacement(wanted, area);
    window.setMinimumSize(minimum.boundedTo(frame.size()));
    window.setGeometry(frame);
    // The window manager's frame fits too, once it is known.
    new FrameFit(window, area);
}

void MenuBarController::handleOutsideClick() {
    later(alive_, [](MenuBarController& c) { c.closePanel(); });
}

bool MenuBarController::handlePanelKey(int key, Qt::KeyboardModifiers modifiers, const QWindow* window) {
    if (key != Qt::Key_Escape) return false;
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (!panelShown()) return false;
    if (!window || window != panel_.get()) return false;
    // An open menu or popover of the panel takes Escape first, and closes.
    if (focusInPopup(*panel_)) return false;
    // A sheet: a modal window that belongs to the panel.
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->isVisible() && w->transientParent() == panel_.get() && w->modality() != Qt::NonModal) return false;
    }
    if (QGuiApplication::modalWindow()) return false;
    if (panelNavigation_->showingSettings()) {
        panelNavigation_->setShowingSettings(false);
    } else {
        closePanel();
    }
    return true;
}

bool MenuBarController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // A key press reaches the window first, then its focused item; decide once, at the window.
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (handlePanelKey(key->key(), key->modifiers() & ~Qt::KeypadModifier, window)) return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void MenuBarController::showDiagnostics() {
    if (stopped_) return;
    pendingPanelShow_ = false;
    closePanel();
    const bool made = !diagnosticsWindow_;
    if (made) {
        diagnosticsWindow_ = makeView("DiagnosticsWindow.qml", QString());
        diagnosticsWindow_->setResizeMode(QQuickView::SizeRootObjectToView);
        placeWindow(*diagnosticsWindow_, diagnosticsSize, diagnosticsMinimumSize);
        releaseWhenClosed(diagnosticsWindow_, diagnosticsRelease_);
    }
    diagnosticsWindow_->setTitle(tr("Tonlark diagnostics"));
    // Every show starts from a fresh report.
    if (QQuickItem* root = diagnosticsWindow_->rootObject()) {
        root->setProperty("report", QString::fromStdString(model_.supportSnapshot()));
    }
    diagnosticsWindow_->show();
    diagnosticsWindow_->raise();
    diagnosticsWindow_->requestActivate();
}

void MenuBarController::showMixer() {
    if (stopped_) return;
    pendingPanelShow_ = false;
    closePanel();
    if (!mixerWindow_) {
        mixerWindow_ = makeView("MixerWindow.qml", tr("Tonlark"));
        mixerWindow_->setResizeMode(QQuickView::SizeRootObjectToView);
        placeWindow(*mixerWindow_, mixerSize, mixerMinimumSize);
        // A window made again after a release reopens where the user left it.
        if (mixerPlace_) mixerWindow_->setGeometry(*mixerPlace_);
        releaseWhenClosed(mixerWindow_, mixerRelease_);
    }
    mixerWindow_->show();
    mixerWindow_->raise();
    mixerWindow_->requestActivate();
}

void MenuBarController::showSettingsWindow() {
    if (stopped_) return;
    pendingPanelShow_ = false;
    closePanel();
    if (!settingsWindow_) {
        settingsWindow_ = makeView("SettingsWindow.qml", tr("Tonlark settings"));
        settingsWindow_->setResizeMode(QQuickView::SizeRootObjectToView);
        settingsWindow_->setMaximumSize(settingsSize);
        placeWindow(*settingsWindow_, settingsSize, settingsSize);
        releaseWhenClosed(settingsWindow_, settingsRelease_);
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->requestActivate();
}

void MenuBarController::updateStatusItem() {
    const bool discovery = model_.enabled();
    const bool history = discovery && model_.history() && model_.history()->enabled();
    const int level = discovery ? model_.statusActivityLevel() : 0;
    showStatusIcon(level, history);
    item_.setToolTip(StatusIcon::toolTip(history));
    item_.setAccessibleTexts(StatusIcon::accessibleLabel(history), StatusIcon::accessibleValue(discovery, level));
}

void MenuBarController::showStatusIcon(int level, bool history) {
    item_.setIcon(StatusIcon::squares(level, history, iconColor(appearance_)));
}

void MenuBarController::observeStatusInputs() {
    statusInputs_.push_back(connect(&model_, &AppModel::enabledUpdated, this, [this] { queueStatusUpdate(); }));
    statusInputs_.push_back(
        connect(&model_, &AppModel::statusActivityLevelUpdated, this, [this] { queueStatusUpdate(); }));
    if (AudioHistory* history = model_.history()) {
        statusInputs_.push_back(
            connect(history, &AudioHistory::enabledUpdated, this, [this] { queueStatusUpdate(); }));
    }
}

// A burst of changes in one turn of the event loop gives one update, after the change.
void MenuBarController::queueStatusUpdate() {
    if (stopped_ || statusUpdateQueued_) return;
    statusUpdateQueued_ = true;
    later(alive_, [](MenuBarController& c) {
        c.statusUpdateQueued_ = false;
        if (!c.stopped_) c.updateStatusItem();
    });
}

void MenuBarController::stop() {
    if (stopped_) return;
    stopped_ = true;
    pendingPanelShow_ = false;
    if (outsideClickMonitor_) {
        disconnect(outsideClickMonitor_);
        outsideClickMonitor_ = {};
    }
    if (keyMonitorInstalled_) {
        qApp->removeEventFilter(this);
        keyMonitorInstalled_ = false;
    }
    if (diagnosticsWindow_) diagnosticsWindow_->close();
    if (mixerWindow_) mixerWindow_->close();
    if (settingsWindow_) settingsWindow_->close();
    model_.showMixer = [] {};
    model_.showHistory = [] {};
    model_.mixer().unregisterShortcuts();
    model_.showDiagnostics = [] {};
    if (PanelShortcut* shortcut = model_.panelShortcut()) {
        shortcut->unregisterHotKey();
        if (shortcut->hasEventHandler()) shortcut->removeEventHandler();
        shortcut->setAction(nullptr);
    }
    closePanel();
    for (const auto& c : statusInputs_) disconnect(c);
    statusInputs_.clear();
    model_.shutdown();
    item_.setClickHandler(nullptr);
    item_.remove();
}

}  // namespace tonlark
