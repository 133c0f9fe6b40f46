#include "ui/kit/KitFocusKeeper.h"

#include <QQuickWindow>
#include <QTimer>
#include <algorithm>

namespace tonlark {

namespace {

// The most Tab stops a window's order is followed through (a guard against a looping chain).
constexpr int longestOrder = 2000;
// Room kept around a control scrolled into view, for its focus ring.
constexpr qreal ringRoom = 4;

// The scroll position that shows the span [low, high] in a view `size` long, moving as little as
// possible, within the content's bounds.
qreal scrolledTo(qreal position, qreal size, qreal low, qreal high, qreal origin, qreal contentSize) {
    if (high - low > size || low < position) {
        position = low;
    } else if (high > position + size) {
        position = high - size;
    }
    return std::clamp(position, origin, origin + std::max<qreal>(0, contentSize - size));
}

}  // namespace

KitFocusKeeper::KitFocusKeeper(QQuickItem* parent) : QQuickItem(parent) {}

void KitFocusKeeper::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemSceneChange) watch(data.window);
    QQuickItem::itemChange(change, data);
}

void KitFocusKeeper::watch(QQuickWindow* window) {
    disconnect(watching_);
    for (const auto& connection : following_) disconnect(connection);
    following_.clear();
    window_ = window;
    focused_.clear();
    order_.clear();
    if (window) watching_ = connect(window, &QQuickWindow::activeFocusItemChanged, this, &KitFocusKeeper::focusChanged);
}

bool KitFocusKeeper::canTakeFocus(const QQuickItem* item) const {
    return item && item->window() == window_ && item->isVisible() && item->isEnabled() && item->activeFocusOnTab();
}

void KitFocusKeeper::focusChanged() {
    if (!window_) return;
    QQuickItem* now = window_->activeFocusItem();
    if (now && now->activeFocusOnTab()) {
        if (now == focused_) return;
        // A hidden or disabled control keeps the focus in Qt Quick: follow it, to move on.
        for (const auto& connection : following_) disconnect(connection);
        following_ = {connect(now, &QQuickItem::visibleChanged, this, &KitFocusKeeper::queueRecovery),
                      connect(now, &QQuickItem::enabledChanged, this, &KitFocusKeeper::queueRecovery)};
        focused_ = now;
        byKeyboard_ = now->property("visualFocus").toBool();
        order_.clear();
        QQuickItem* first = window_->contentItem()->nextItemInFocusChain(true);
        QQuickItem* next = first;
        for (int i = 0; next && i < longestOrder; ++i) {
            order_.emplace_back(next);
            next = next->nextItemInFocusChain(true);
            if (next == first) break;
        }
        scrollIntoView(*now);
        return;
    }
    // The focus left a control for no control: the control may have just gone.
    queueRecovery();
}

void KitFocusKeeper::queueRecovery() {
    // Looks once the change has settled: a removed row's items are taken apart in steps.
    if (focused_ && !recoverQueued_) {
        recoverQueued_ = true;
        QTimer::singleShot(0, this, &KitFocusKeeper::recover);
    }
}

void KitFocusKeeper::recover() {
    recoverQueued_ = false;
    if (!window_) return;
    QQuickItem* now = window_->activeFocusItem();
    if (now && now != focused_ && now->activeFocusOnTab()) return;  // another control took it
    // Still usable: the focus went elsewhere on purpose (the window was left, a popup opened).
    if (canTakeFocus(focused_)) return;
    QQuickItem* heir = nullptr;
    const auto at = std::find(order_.begin(), order_.end(), focused_);
    for (auto next = at == order_.end() ? at : at + 1; !heir && next != order_.end(); ++next) {
        if (canTakeFocus(*next)) heir = *next;
    }
    for (auto before = at; !heir && before != order_.begin();) {
        --before;
        if (canTakeFocus(*before)) heir = *before;
    }
    // Nothing left of the order the user was in (another page shows): its first control.
    if (!heir) {
        QQuickItem* first = window_->contentItem()->nextItemInFocusChain(true);
        if (canTakeFocus(first)) heir = first;
    }
    if (heir) heir->forceActiveFocus(byKeyboard_ ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void KitFocusKeeper::scrollIntoView(QQuickItem& item) {
    for (QQuickItem* view = item.parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable")) continue;
        auto* content = qvariant_cast<QQuickItem*>(view->property("contentItem"));
        if (!content) continue;
        const QRectF shown =
            item.mapRectToItem(content, QRectF(0, 0, item.width(), item.height())).adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom);
        const qreal x = scrolledTo(view->property("contentX").toReal(), view->width(), shown.left(), shown.right(),
                                   view->property("originX").toReal(), view->property("contentWidth").toReal());
        const qreal y = scrolledTo(view->property("contentY").toReal(), view->height(), shown.top(), shown.bottom(),
                                   view->property("originY").toReal(), view->property("contentHeight").toReal());
        view->setProperty("contentX", x);
        view->setProperty("contentY", y);
    }
}

}  // namespace tonlark
