/*
 * Instantiates a QML component as a child item while active, and keeps the sizes of loader and
 * item in step. Changes to the component or the active flag go through `reload()`, which discards
 * the old item before making another. Size flows from item to loader as implicit size, and from
 * loader to item where the loader has an explicit size.
 */
#include "ui/kit/KitLoader.h"

#include <QQmlContext>

namespace tonlark {

KitLoader::KitLoader(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemIsFocusScope); }

KitLoader::~KitLoader() { clear(); }

void KitLoader::setSourceComponent(QQmlComponent* component) {
    if (component_ == component) return;
    component_ = component;
    emit sourceComponentChanged();
    reload();
}

void KitLoader::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    emit activeChanged();
    reload();
}

void KitLoader::componentComplete() {
    QQuickItem::componentComplete();
    reload();
}

void KitLoader::clear() {
    if (!item_) return;
    QObject* old = item_;
    item_ = nullptr;
    if (auto* visual = qobject_cast<QQuickItem*>(old)) {
        disconnect(visual, nullptr, this, nullptr);
        visual->setVisible(false);
        visual->setParentItem(nullptr);
    }
    // Unparented so that the loader's own destruction doesn't delete it at once; deletion waits
    // for the event loop, as the item's own handler may have caused this.
    old->setParent(nullptr);
    old->deleteLater();
}

void KitLoader::reload() {
    // Properties set during QML construction are only stored; `componentComplete()` then does a
    // single load with all of them.
    if (!isComponentComplete()) return;
    const bool had = item_ != nullptr;
    clear();
    QQmlContext* context = component_ ? component_->creationContext() : nullptr;
    if (active_ && component_ && context) {
        QObject* made = component_->beginCreate(context);
        if (made) {
            // Parents are set between the two creation steps, so bindings that read `parent` find
            // the loader when they are first evaluated.
            made->setParent(this);
            if (auto* visual = qobject_cast<QQuickItem*>(made)) visual->setParentItem(this);
            component_->completeCreate();
            item_ = made;
            if (auto* visual = qobject_cast<QQuickItem*>(made)) {
                connect(visual, &QQuickItem::widthChanged, this, &KitLoader::followItem);
                connect(visual, &QQuickItem::heightChanged, this, &KitLoader::followItem);
                connect(visual, &QQuickItem::implicitWidthChanged, this, &KitLoader::followItem);
                connect(visual, &QQuickItem::implicitHeightChanged, this, &KitLoader::followItem);
                if (widthValid()) visual->setWidth(width());
                if (heightValid()) visual->setHeight(height());
            }
            followItem();
        }
    }
    if (!item_) {
        setImplicitSize(0, 0);
    }
    if (had || item_) emit itemChanged();
    if (item_) emit loaded();
}

void KitLoader::followItem() {
    auto* visual = qobject_cast<QQuickItem*>(item_.data());
    if (!visual) return;
    // The loader's implicit size is the item's size, unless the loader's own size rules it.
    setImplicitWidth(widthValid() ? visual->implicitWidth() : visual->width());
    // With an explicit height of 200 and an item whose implicit height is 80, this reports 80; the
    // item's actual height would only echo the 200.
    setImplicitHeight(heightValid() ? visual->implicitHeight() : visual->height());
}

void KitLoader::geometryChange(const QRectF& next, const QRectF& old) {
    QQuickItem::geometryChange(next, old);
    auto* visual = qobject_cast<QQuickItem*>(item_.data());
    if (!visual) return;
    // Without an explicit width the change came from the implicit size, and writing it back would
    // pin the item's width.
    if (widthValid() && next.width() != old.width()) visual->setWidth(next.width());
    if (heightValid() && next.height() != old.height()) visual->setHeight(next.height());
}

}  // namespace tonlark
