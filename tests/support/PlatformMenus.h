#pragma once

// Reading and choosing the items of the views' platform menus (Qt.labs.platform Menu) in tests:
// the menus are real popup windows, so tests read their item lists instead of clicking them.

#include <gtest/gtest.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QQmlListReference>
#include <QString>
#include <string>
#include <vector>

namespace tonlark::test {

// The items of `menu` (the menu closed again, as a choice would close it); none, failing the
// test, when there is no menu.
inline QList<QObject*> platformMenuItems(QObject* menu) {
    QList<QObject*> items;
    if (!menu) {
        ADD_FAILURE() << "no menu";
        return items;
    }
    QQmlListReference list(menu, "items");
    for (qsizetype i = 0; i < list.count(); ++i) items.append(list.at(i));
    QMetaObject::invokeMethod(menu, "close");
    return items;
}

// The titles of the items, separators left out.
inline std::vector<std::string> menuTitles(const QList<QObject*>& items) {
    std::vector<std::string> out;
    for (QObject* i : items) {
        if (!i->property("separator").toBool()) out.push_back(i->property("text").toString().toStdString());
    }
    return out;
}

// The item titled `title`; null, failing the test, when there is none.
inline QObject* menuItemTitled(const QList<QObject*>& items, const char* title) {
    for (QObject* i : items) {
        if (i->property("text").toString() == QString::fromUtf8(title)) return i;
    }
    ADD_FAILURE() << "no menu item " << title;
    return nullptr;
}

// Chooses the item as a click on it would.
inline void triggerMenuItem(QObject* item) {
    if (!item) {
        ADD_FAILURE() << "no menu item to choose";
        return;
    }
    QMetaObject::invokeMethod(item, "triggered");
}

}  // namespace tonlark::test
