#pragma once

// A window with a QML scene for the fader tests: the kit module is imported, any QML warning fails
// the test, and input goes through the window as it would from the platform.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <memory>

void qml_register_types_Tonlark_Kit();

namespace tonlark::testing {

inline QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "fader_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

class FaderScene {
public:
    explicit FaderScene(const QByteArray& qml, QSize size = {240, 80}) {
        warnings().clear();
        previous() = qInstallMessageHandler(&FaderScene::capture);
        // The kit is linked statically: referring to its registration keeps it in the program.
        static void (*volatile const keep)() = &qml_register_types_Tonlark_Kit;
        (void)keep;
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Tonlark.Kit\n" + qml, QUrl("qrc:/test/Scene.qml"));
        m_root.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(m_root) << component.errorString().toStdString();
        m_window.resize(size);
        if (m_root) {
            m_root->setParentItem(m_window.contentItem());
            m_root->setSize(size);
        }
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }
    ~FaderScene() {
        m_root.reset();
        qInstallMessageHandler(previous());
        EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
    }

    QQuickWindow& window() { return m_window; }
    QQuickItem* root() const { return m_root.get(); }
    template <class T = QQuickItem>
    T* find(const char* name) const {
        auto* item = m_root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(item) << name;
        return item;
    }

    // Scene point of an item's local point.
    static QPoint at(QQuickItem* item, QPointF local) { return item->mapToScene(local).toPoint(); }

    void click(QQuickItem* item, QPointF local) { QTest::mouseClick(&m_window, Qt::LeftButton, {}, at(item, local)); }
    void doubleClick(QQuickItem* item, QPointF local) {
        QTest::mouseDClick(&m_window, Qt::LeftButton, {}, at(item, local));
    }
    void press(QQuickItem* item, QPointF local) { QTest::mousePress(&m_window, Qt::LeftButton, {}, at(item, local)); }
    void move(QQuickItem* item, QPointF local) { QTest::mouseMove(&m_window, at(item, local)); }
    void release(QQuickItem* item, QPointF local) {
        QTest::mouseRelease(&m_window, Qt::LeftButton, {}, at(item, local));
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&m_window, Qt::Key(key), modifiers);
    }
    // A precise (trackpad) scroll of `pixels`, or a wheel scroll of `notches` (120 each).
    void scrollPixels(QQuickItem* item, QPoint pixels) { wheel(item, pixels, pixels * 120); }
    void scrollNotches(QQuickItem* item, QPointF notches) {
        wheel(item, {}, QPoint(int(notches.x() * 120), int(notches.y() * 120)));
    }

    // A mouse event with a timestamp of the test's choosing (QTest spaces its clicks apart).
    void mouse(QEvent::Type type, QQuickItem* item, QPointF local, quint64 timestamp) {
        const QPointF scene = item->mapToScene(local);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, scene, scene, m_window.mapToGlobal(scene),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        event.setTimestamp(timestamp);
        QGuiApplication::sendEvent(&m_window, &event);
    }

    // Renders the window and returns its image.
    QImage grab() { return m_window.grabWindow(); }

private:
    void wheel(QQuickItem* item, QPoint pixels, QPoint angle) {
        const QPointF scene = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QWheelEvent event(scene, m_window.mapToGlobal(scene), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
        QGuiApplication::sendEvent(&m_window, &event);
    }

    static QStringList& warnings() {
        static QStringList list;
        return list;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg) warnings() << message;
        if (previous()) previous()(type, context, message);
    }

    bool m_started = (application(), true);
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};

}  // namespace tonlark::testing
