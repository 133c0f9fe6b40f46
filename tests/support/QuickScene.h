#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <memory>

#include "platform/appearance/Appearance.h"

namespace tonlark::test {

// One view under test: a QML engine with the UI kit installed, an Appearance the test sets, and an
// offscreen window (software renderer) that shows the loaded QML so tests can read the item tree,
// sample pixels and send pointer events. Loading errors fail the test.
//
//     QuickScene scene({.dark = true});
//     auto* root = scene.load("StatusBadge { text: \"Live\"; tone: StatusBadge.Live }");
//     auto* label = scene.find<QQuickItem>("text");
//     QImage image = scene.grab();
class QuickScene final {
public:
    explicit QuickScene(AppearanceFlags flags = {});
    ~QuickScene();

    Appearance& appearance() { return appearance_; }
    QQmlEngine& engine() { return *engine_; }
    QQuickWindow& window() { return *window_; }

    // Loads QML text; "import QtQuick", "import QtQuick.Layouts" and "import Tonlark.Kit" are added
    // before it. The root item goes
    // into the window, which takes `windowSize`, or else the root's size (its implicit size when it
    // has none), and is shown. Returns null (after failing the test) when the text does not load.
    QQuickItem* load(const QString& qml, QSize windowSize = {});
    QQuickItem* root() const { return root_; }

    // The object called `objectName` under the root (or the root itself); fails the test when missing.
    template <class T = QQuickItem>
    T* find(const QString& objectName) const {
        T* found = nullptr;
        if (root_ && root_->objectName() == objectName) found = qobject_cast<T*>(root_);
        if (!found && root_) found = root_->findChild<T*>(objectName);
        if (!found) ADD_FAILURE() << "no object named " << objectName.toStdString();
        return found;
    }

    // The window's colour behind the root (white unless set).
    void setBackground(const QColor& c);
    // Renders the window now and returns the picture (one pixel per unit at scale 1).
    QImage grab();
    // The colour at a point of the scene, from a fresh rendering.
    QColor pixel(QPointF scenePoint);
    // The position of an item's point in the scene.
    static QPointF scenePos(const QQuickItem* item, QPointF local = {});
    static QPointF centre(const QQuickItem* item);

    // Pointer input in scene coordinates.
    void hover(QPointF scenePoint);
    void press(QPointF scenePoint);
    void release(QPointF scenePoint);
    void click(QPointF scenePoint);
    // Lets posted events and pending bindings run.
    void settle();

private:
    Appearance appearance_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    QQuickItem* root_ = nullptr;
};

// Whether two colours match within `tolerance` per 8-bit channel (alpha included).
::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance = 2);

// `top` (straight alpha) composited over the opaque colour `under`.
QColor over(const QColor& top, const QColor& under);

}  // namespace tonlark::test
