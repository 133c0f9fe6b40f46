#pragma once

// A fader test scene: QML loaded through the kit's QuickScene, plus the input the faders read that
// the harness does not send itself (keys, wheel and trackpad scrolling, presses with chosen times).

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include "tests/support/QuickScene.h"

namespace tonlark::testing {

class FaderScene {
public:
    explicit FaderScene(const QByteArray& qml, QSize size = {240, 80}, AppearanceFlags flags = {})
        : m_scene(flags) {
        if (QQuickItem* root = m_scene.load(QString::fromUtf8(qml), size)) root->setSize(size);
    }

    test::QuickScene& quick() { return m_scene; }
    QQuickWindow& window() { return m_scene.window(); }
    QQuickItem* root() const { return m_scene.root(); }
    template <class T = QQuickItem>
    T* find(const char* name) const {
        return m_scene.find<T>(QString::fromLatin1(name));
    }

    // Scene point of an item's local point.
    static QPoint at(QQuickItem* item, QPointF local) { return item->mapToScene(local).toPoint(); }

    void click(QQuickItem* item, QPointF local) { QTest::mouseClick(&window(), Qt::LeftButton, {}, at(item, local)); }
    void doubleClick(QQuickItem* item, QPointF local) {
        QTest::mouseDClick(&window(), Qt::LeftButton, {}, at(item, local));
    }
    void press(QQuickItem* item, QPointF local) { QTest::mousePress(&window(), Qt::LeftButton, {}, at(item, local)); }
    void move(QQuickItem* item, QPointF local) { QTest::mouseMove(&window(), at(item, local)); }
    void release(QQuickItem* item, QPointF local) {
        QTest::mouseRelease(&window(), Qt::LeftButton, {}, at(item, local));
    }
    // A mouse event with a timestamp of the test's choosing (QTest spaces its clicks apart).
    void mouse(QEvent::Type type, QQuickItem* item, QPointF local, quint64 timestamp) {
        const QPointF scene = item->mapToScene(local);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, scene, scene, window().mapToGlobal(scene),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        event.setTimestamp(timestamp);
        QGuiApplication::sendEvent(&window(), &event);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&window(), Qt::Key(key), modifiers); }
    // Gives `item` the keyboard focus as a user does, with Tab (as many as it takes); the focus
    // ring shows.
    ::testing::AssertionResult tabTo(QQuickItem* item) {
        for (int i = 0; i < 10 && !item->hasActiveFocus(); ++i) key(Qt::Key_Tab);
        if (!item->hasActiveFocus()) return ::testing::AssertionFailure() << "Tab does not reach the fader";
        if (!item->property("visualFocus").toBool()) return ::testing::AssertionFailure() << "no focus ring";
        return ::testing::AssertionSuccess();
    }
    // A precise (trackpad) scroll of `pixels`, or a wheel scroll of `notches` (120 each).
    void scrollPixels(QQuickItem* item, QPoint pixels) { wheel(item, pixels, pixels * 120); }
    void scrollNotches(QQuickItem* item, QPointF notches) {
        wheel(item, {}, QPoint(int(notches.x() * 120), int(notches.y() * 120)));
    }

    // Renders the window and returns its image.
    QImage grab() { return m_scene.grab(); }

private:
    void wheel(QQuickItem* item, QPoint pixels, QPoint angle) {
        const QPointF scene = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QWheelEvent event(scene, window().mapToGlobal(scene), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
        QGuiApplication::sendEvent(&window(), &event);
    }

    test::QuickScene m_scene;
};

}  // namespace tonlark::testing
