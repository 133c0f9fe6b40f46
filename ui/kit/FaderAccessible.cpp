/*
 * Connects the faders to Qt's accessibility. A factory recognises either kind of fader by its type
 * and wraps it in one shared interface class. That class stores no values of its own: name, value,
 * limits and step are read through the fader's hooks at each query, and changes that assistive
 * technology asks for go back through the same hooks. Window, place and state come from the item
 * itself. In the other direction, the announce functions send change events outwards.
 */
#include "ui/kit/FaderAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QAccessibleValueInterface>
#include <QQuickItem>
#include <QQuickWindow>
#include <mutex>

#include "ui/kit/BipolarSlider.h"
#include "ui/kit/PercentVolumeSlider.h"

namespace tonlark::fader {

namespace {

// A fader as assistive technology sees it: a slider with a name, a spoken value, a value
// interface and the increase and decrease actions.
class FaderAccessibleInterface final : public QAccessibleObject,
                                       public QAccessibleValueInterface,
                                       public QAccessibleActionInterface {
public:
    FaderAccessibleInterface(QQuickItem* item, const AccessHooks& hooks) : QAccessibleObject(item), m_hooks(hooks) {}

    // Null once the fader is destroyed, because QAccessibleObject holds its object through a
    // guarded pointer. The cast needs no check, since the factory passes in faders only.
    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    // Qt reaches the value and action interfaces through this call. The static_cast must come
    // before the conversion to void*, because each base class sits at its own address inside the
    // object.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QWindow* window() const override { return item() ? item()->window() : nullptr; }

    // Climbs to the nearest ancestor whose interface has a real role, passing over items with no
    // interface and those with the role NoRole or Client. The climb ends at the window's content
    // item, and the window's own interface then stands in as the parent.
    QAccessibleInterface* parent() const override {
        QQuickItem* self = item();
        if (!self) return nullptr;
        for (QQuickItem* up = self->parentItem(); up; up = up->parentItem()) {
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(up)) {
                if (iface->role() != QAccessible::NoRole && iface->role() != QAccessible::Client) return iface;
            }
            if (self->window() && up == self->window()->contentItem()) break;
        }
        return self->window() ? QAccessible::queryAccessibleInterface(self->window()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // Accessibility works in screen coordinates, so the item's rectangle goes to the scene first
    // and from there to the screen. Without a window there is no such place, and the result is
    // empty.
    QRect rect() const override {
        QQuickItem* self = item();
        if (!self || !self->window()) return {};
        const QRectF scene = self->mapRectToScene(QRectF(0, 0, self->width(), self->height()));
        return QRect(self->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return m_hooks.label();
            case QAccessible::Value:
                return m_hooks.valueText();
            default:
                return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::Slider; }
    QAccessible::State state() const override {
        QAccessible::State s;
        QQuickItem* self = item();
        if (!self) {
            s.invalid = true;
            return s;
        }
        s.disabled = !self->isEnabled();
        s.invisible = !self->isVisible();
        s.focusable = self->isEnabled() && self->activeFocusOnTab();
        s.focused = self->hasActiveFocus();
        return s;
    }

    // Value interface
    QVariant currentValue() const override { return m_hooks.value(); }
    void setCurrentValue(const QVariant& value) override {
        // A variant that does not convert to a number is dropped: "0.5" is passed on, "abc" leaves
        // the value alone.
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (ok) m_hooks.setValue(v);
    }
    QVariant maximumValue() const override { return m_hooks.maximum(); }
    QVariant minimumValue() const override { return m_hooks.minimum(); }
    QVariant minimumStepSize() const override { return m_hooks.stepSize(); }

    // Action interface: a disabled fader offers no actions, and ignores them when asked anyway.
    QStringList actionNames() const override {
        if (!item() || !item()->isEnabled()) return {};
        return {increaseAction(), decreaseAction()};
    }
    // The hooks' results are dropped here, as Qt's interface has no way to report a refused
    // action. An unknown name does nothing.
    void doAction(const QString& name) override {
        if (name == increaseAction()) m_hooks.increment();
        else if (name == decreaseAction()) m_hooks.decrement();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // A reference, not a copy: for a BipolarSlider it is the fader's own member and lives just as
    // long as the fader.
    const AccessHooks& m_hooks;
};

// Null for other types lets Qt go on to its other factories. Qt's accessibility cache takes
// ownership of the interface returned.
QAccessibleInterface* faderFactory(const QString&, QObject* object) {
    if (auto* percent = qobject_cast<PercentVolumeSlider*>(object)) {
        return new FaderAccessibleInterface(percent, percent->accessHooks());
    }
    if (auto* bipolar = qobject_cast<BipolarSlider*>(object)) {
        return new FaderAccessibleInterface(bipolar, bipolar->accessHooks());
    }
    return nullptr;
}

}  // namespace

void announceValue(QObject* fader, double value) {
    if (!QAccessible::isActive()) return;
    // The event can live on the stack because updateAccessibility is done with it on return.
    QAccessibleValueChangeEvent event(fader, value);
    QAccessible::updateAccessibility(&event);
}

void announceName(QObject* fader) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(fader, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void installAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(&faderFactory); });
}

}  // namespace tonlark::fader
