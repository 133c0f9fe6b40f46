#include "ui/kit/KitAccessible.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <mutex>

#include "ui/kit/BipolarSlider.h"
#include "ui/kit/PercentVolumeSlider.h"

namespace tonlark::kit {

namespace {

// Qt Quick's interface for an item, with the item's enabled state in its states, a kit control's
// own role, and its actions listed once each (Qt lists an action twice when the item also
// handles it in QML).
class ItemAccessibleInterface final : public QAccessibleQuickItem {
public:
    explicit ItemAccessibleInterface(QQuickItem* item) : QAccessibleQuickItem(item) {
        QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
            if (!QAccessible::isActive()) return;
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        });
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleQuickItem::state();
        // A kit button's own checked state, not the one Qt's button wrote as it was made.
        const QVariant checkable = item()->property("accessibleCheckable");
        if (checkable.isValid()) {
            s.checkable = checkable.toBool();
            s.checked = s.checkable && item()->property("accessibleChecked").toBool();
        }
        if (!item()->isEnabled()) {
            s.disabled = true;
            s.focusable = false;
        }
        return s;
    }

    // A kit control names its role in `accessibleRole`: Qt Quick's controls write their own
    // default role (button or check box) over the one QML gives them.
    QAccessible::Role role() const override {
        const QVariant declared = item()->property("accessibleRole");
        if (declared.isValid()) return static_cast<QAccessible::Role>(declared.toInt());
        return QAccessibleQuickItem::role();
    }

    QStringList actionNames() const override {
        if (!item()->isEnabled()) return {};
        QStringList names = QAccessibleQuickItem::actionNames();
        names.removeDuplicates();
        return names;
    }
};

QAccessibleInterface* itemFactory(const QString& className, QObject* object) {
    // Qt Quick answers for an item when the search reaches the class QQuickItem; this answers at
    // the item's own class, before it.
    if (!object || !object->isQuickItemType() || className != QLatin1String(object->metaObject()->className())) {
        return nullptr;
    }
    auto* item = static_cast<QQuickItem*>(object);
    if (!QQuickItemPrivate::get(item)->isAccessible) return nullptr;
    if (qobject_cast<PercentVolumeSlider*>(object) || qobject_cast<BipolarSlider*>(object)) return nullptr;
    return new ItemAccessibleInterface(item);
}

}  // namespace

void installAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(&itemFactory); });
}

}  // namespace tonlark::kit
