/*
 * Creates and drops one tooltip object as three inputs change: target, text and shown. Each setter
 * stores its value, emits its signal and then calls `update()`, which compares what is wanted with
 * what exists. The QML component is shared through the engine, while the tooltip made from it
 * belongs to this object.
 */
#include "ui/kit/HoverToolTip.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

namespace tonlark {

namespace {

// The tooltip's component, made once for each engine and kept by it.
QQmlComponent* toolTipComponent(QQmlEngine& engine) {
    const QString name = QStringLiteral("tonlarkKitToolTip");
    // The object name is the cache key: a later call finds the component among the engine's direct
    // children.
    if (auto* made = engine.findChild<QQmlComponent*>(name, Qt::FindDirectChildrenOnly)) return made;
    auto* component = new QQmlComponent(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Kit/KitToolTip.qml")),
                                        QQmlComponent::PreferSynchronous, &engine);
    component->setObjectName(name);
    return component;
}

}  // namespace

HoverToolTip::~HoverToolTip() { delete tip_.data(); }

void HoverToolTip::setTarget(QQuickItem* target) {
    if (target_ == target) return;
    // A live tooltip stays parented to the old target, and `update()` leaves an existing one
    // alone, so it must go first.
    release();
    target_ = target;
    emit targetChanged();
    update();
}

void HoverToolTip::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    if (tip_) tip_->setProperty("text", text_);
    emit textChanged();
    update();
}

void HoverToolTip::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    emit shownChanged();
    update();
}

void HoverToolTip::update() {
    const bool wanted = shown_ && !text_.isEmpty() && target_;
    if (!wanted) {
        release();
        return;
    }
    if (tip_) return;
    QQmlContext* context = qmlContext(this);
    if (!context || !context->engine()) return;
    QQmlComponent* component = toolTipComponent(*context->engine());
    // A component that failed to load stays cached, so the warning repeats each time a tooltip is
    // wanted.
    if (!component->isReady()) {
        qWarning("HoverToolTip: %s", qPrintable(component->errorString()));
        return;
    }
    tip_ = component->createWithInitialProperties(
        {{QStringLiteral("objectName"), QStringLiteral("toolTip")},
         {QStringLiteral("parent"), QVariant::fromValue<QQuickItem*>(target_)},
         {QStringLiteral("text"), text_},
         {QStringLiteral("visible"), true}},
        context);
    // The caller owns what the component creates; the parent also covers a released tooltip still
    // awaiting deletion.
    if (tip_) tip_->setParent(this);
}

void HoverToolTip::release() {
    if (!tip_) return;
    // Hidden at once, deleted once the event that ended it has been delivered.
    tip_->setProperty("visible", false);
    tip_->deleteLater();
    tip_ = nullptr;
}

}  // namespace tonlark
