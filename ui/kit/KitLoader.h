#pragma once

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tonlark {

// Makes its component's item while active, as Qt Quick's Loader does, but in the context the
// component was declared in. A component of a file whose components are bound to it (pragma
// ComponentBehavior: Bound) can only be made there, which Qt 6.4's Loader does not do. The item
// is a child of the loader. When the loader is given a size (width, height or anchors) the item
// takes it; otherwise the loader takes the item's size. A focus scope, as a Loader is.
// Not final: QML creates its instances through a subclass of its own.
class KitLoader : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlComponent* sourceComponent READ sourceComponent WRITE setSourceComponent NOTIFY
                   sourceComponentChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QObject* item READ item NOTIFY itemChanged)

public:
    explicit KitLoader(QQuickItem* parent = nullptr);
    ~KitLoader() override;

    QQmlComponent* sourceComponent() const { return component_; }
    void setSourceComponent(QQmlComponent* component);
    bool active() const { return active_; }
    void setActive(bool active);
    QObject* item() const { return item_; }

signals:
    void sourceComponentChanged();
    void activeChanged();
    void itemChanged();
    void loaded();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& next, const QRectF& old) override;

private:
    void reload();
    void clear();
    void followItem();

    QPointer<QQmlComponent> component_;
    QPointer<QObject> item_;
    bool active_ = true;
};

}  // namespace tonlark
