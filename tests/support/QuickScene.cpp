/*
 * Shows QML text in a window, feeds it pointer events and reads back its pixels. load() compiles
 * the text on the scene's one engine and replaces the earlier root. Pointer methods settle after
 * their event and grab() settles before rendering, so tests see the state after posted events have
 * run. Two free functions compare and blend colours for pixel checks.
 */
#include "tests/support/QuickScene.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QTest>
#include <cmath>

#include "ui/kit/Kit.h"

namespace tonlark::test {

QuickScene::QuickScene(AppearanceFlags flags)
    : appearance_(flags), engine_(std::make_unique<QQmlEngine>()), window_(std::make_unique<QQuickWindow>()) {
    Kit::install(*engine_, appearance_);
    window_->setColor(Qt::white);
}

QuickScene::~QuickScene() {
    // The root goes while its window and engine still exist, and the engine goes last.
    delete root_;
    window_.reset();
    engine_.reset();
}

QQuickItem* QuickScene::load(const QString& qml, QSize windowSize) {
    // A leading pragma stays before the imports.
    QString pragma;
    QString body = qml;
    if (body.startsWith(QStringLiteral("pragma "))) {
        const qsizetype end = body.indexOf(u'\n') + 1;
        pragma = body.left(end);
        body = body.mid(end);
    }
    const QString text = pragma + QStringLiteral("import QtQuick\nimport QtQuick.Layouts\nimport Tonlark.Kit\n") + body;
    QQmlComponent component(engine_.get());
    // The text is compiled from memory; the URL names it in error messages and is the base for
    // relative paths.
    component.setData(text.toUtf8(), QUrl(QStringLiteral("qrc:/tests/Scene.qml")));
    if (component.isError()) {
        ADD_FAILURE() << "QML does not load: " << component.errorString().toStdString();
        return nullptr;
    }
    QObject* object = component.create();
    if (!object) {
        ADD_FAILURE() << "QML does not create: " << component.errorString().toStdString();
        return nullptr;
    }
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        delete object;
        ADD_FAILURE() << "the QML root is not an item";
        return nullptr;
    }
    // Reached only when the new root passed every check, so a failed load keeps the earlier scene.
    // Pointers found under the old root are invalid from here on.
    delete root_;
    root_ = item;
    // This sets the visual parent only; the scene still owns the root and deletes it.
    item->setParentItem(window_->contentItem());
    QSize size = windowSize;
    // The default size is empty. Fractions round up, so a width of 10.2 gives 11, and a root
    // without a size still gets a 1 by 1 window.
    if (size.isEmpty()) {
        const qreal w = item->width() > 0 ? item->width() : item->implicitWidth();
        const qreal h = item->height() > 0 ? item->height() : item->implicitHeight();
        size = QSize(std::max(1, int(std::ceil(w))), std::max(1, int(std::ceil(h))));
    }
    window_->resize(size);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) ADD_FAILURE() << "the window was not shown";
    settle();
    return item;
}

void QuickScene::setBackground(const QColor& c) { window_->setColor(c); }

QImage QuickScene::grab() {
    settle();
    return window_->grabWindow();
}

QColor QuickScene::pixel(QPointF scenePoint) {
    const QImage image = grab();
    const qreal dpr = image.devicePixelRatio();
    // Scene units become image pixels: at scale 2 the point (10.5, 4) reads pixel (21, 8).
    return image.pixelColor(QPoint(int(std::floor(scenePoint.x() * dpr)), int(std::floor(scenePoint.y() * dpr))));
}

QPointF QuickScene::scenePos(const QQuickItem* item, QPointF local) { return item->mapToScene(local); }

QPointF QuickScene::centre(const QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

void QuickScene::hover(QPointF p) {
    QTest::mouseMove(window_.get(), p.toPoint());
    settle();
}

void QuickScene::press(QPointF p) {
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, p.toPoint());
    settle();
}

void QuickScene::release(QPointF p) {
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, p.toPoint());
    settle();
}

void QuickScene::click(QPointF p) {
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, p.toPoint());
    settle();
}

// Handling one event may post another, hence the repeated passes. No time is waited for, so a
// running animation need not be finished.
void QuickScene::settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance) {
    const QColor a = actual.toRgb(), e = expected.toRgb();
    // The largest single difference counts, not the sum: (100, 100, 100) against (102, 101, 100)
    // gives 2 and passes at the default tolerance.
    const int d = std::max({std::abs(a.red() - e.red()), std::abs(a.green() - e.green()),
                            std::abs(a.blue() - e.blue()), std::abs(a.alpha() - e.alpha())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << a.name(QColor::HexArgb).toStdString() << " differs from "
                                         << e.name(QColor::HexArgb).toStdString() << " by " << d;
}

QColor over(const QColor& top, const QColor& under) {
    const QColor t = top.toRgb(), u = under.toRgb();
    const double a = t.alphaF();
    // Black at alpha 0.25 over white gives 0 * 0.25 + 1 * 0.75 = 0.75 in each channel.
    auto ch = [&](double x, double y) { return x * a + y * (1 - a); };
    return QColor::fromRgbF(float(ch(t.redF(), u.redF())), float(ch(t.greenF(), u.greenF())),
                            float(ch(t.blueF(), u.blueF())), 1.0f);
}

}  // namespace tonlark::test
