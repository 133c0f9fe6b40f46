#pragma once

#include <QPointer>
#include <QQuickItem>
#include <vector>

namespace tonlark {

// Keeps its window's keyboard focus where the user can see it. When the focused control goes
// (its row is removed), hides or is disabled, the focus moves to its neighbour in the Tab order:
// the next control, else the one before. A control that takes the focus inside a scrolling view
// is scrolled into it. Put one anywhere in the window's scene: `KitFocusKeeper {}`.
// Not final: QML creates its instances through a subclass of its own.
class KitFocusKeeper : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit KitFocusKeeper(QQuickItem* parent = nullptr);

    // Scrolls every scrolling view around `item` so that the item (and its focus ring) is shown.
    static void scrollIntoView(QQuickItem& item);

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void watch(QQuickWindow* window);
    void focusChanged();
    void queueRecovery();
    void recover();
    bool canTakeFocus(const QQuickItem* item) const;

    QPointer<QQuickWindow> window_;
    QMetaObject::Connection watching_;
    // The control that had the focus last, whether the keyboard gave it, and the window's Tab
    // order at that moment.
    QPointer<QQuickItem> focused_;
    std::vector<QMetaObject::Connection> following_;  // its visibility and enabled state
    bool byKeyboard_ = false;
    std::vector<QPointer<QQuickItem>> order_;
    bool recoverQueued_ = false;
};

}  // namespace tonlark
