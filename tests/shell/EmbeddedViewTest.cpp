/*
 * Checks that a QML host item loads whatever view is registered under its name, and swaps it when
 * the registration changes. Two small views that differ only in their implicit width are written
 * to a temporary folder, so the width read back tells which one is loaded. The first is provided
 * before the scene is built, the second while the scene is alive.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "shell/EmbeddedViews.h"
#include "shell/Shell.h"
#include "support/QuickScene.h"

namespace tonlark {
namespace {

// The URL can be loaded only while the caller's folder object lives, since QTemporaryDir deletes
// its files when destroyed. The file is flushed and closed on return, before the caller uses the
// URL.
QUrl writeView(const QTemporaryDir& folder, const QString& file, const QByteArray& qml) {
    QFile out(folder.filePath(file));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(qml);
    return QUrl::fromLocalFile(out.fileName());
}

// A host shows the view provided under its name, made with its inputs, follows a later provision
// and shows nothing for a name no module provides.
TEST(EmbeddedView, ShowsTheProvidedViewWithItsInputsAndNothingWithoutOne) {
    QTemporaryDir folder;
    const QUrl first = writeView(folder, "First.qml", "import QtQuick\nItem { property string label; implicitWidth: 10 }\n");
    const QUrl second = writeView(folder, "Second.qml", "import QtQuick\nItem { property string label; implicitWidth: 20 }\n");
    EmbeddedViews::shared().provide(QStringLiteral("EmbeddedViewTest.Named"), first);

    test::QuickScene scene;
    Shell::install(scene.engine());
    QQuickItem* root = scene.load(QStringLiteral(
        "import Tonlark.Shell\n"
        "Column {\n"
        "  EmbeddedView { objectName: \"named\"; view: \"EmbeddedViewTest.Named\"; inputs: ({label: \"hello\"}) }\n"
        "  EmbeddedView { objectName: \"missing\"; view: \"EmbeddedViewTest.Missing\" }\n"
        "}\n"));
    ASSERT_NE(root, nullptr);
    auto* named = scene.find<QQuickItem>(QStringLiteral("named"));
    auto* missing = scene.find<QQuickItem>(QStringLiteral("missing"));
    ASSERT_TRUE(named && missing);
    auto* item = named->property("item").value<QQuickItem*>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("label").toString(), QStringLiteral("hello"));
    EXPECT_EQ(item->implicitWidth(), 10);
    EXPECT_EQ(missing->property("item").value<QQuickItem*>(), nullptr);
    EXPECT_FALSE(missing->property("provided").toBool());

    EmbeddedViews::shared().provide(QStringLiteral("EmbeddedViewTest.Named"), second);
    EXPECT_EQ(named->property("viewUrl").toUrl(), second);
    // Read again, because the earlier pointer belongs to the first view. Width 20 identifies the
    // second file, and the label shows that the inputs were passed to the new item too.
    item = named->property("item").value<QQuickItem*>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->implicitWidth(), 20);
    EXPECT_EQ(item->property("label").toString(), QStringLiteral("hello"));
}

}  // namespace
}  // namespace tonlark
