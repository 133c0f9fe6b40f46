#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace tonlark {

class AppModel;

// Calls `changed` after every change of the model state the mixer window shows: the model's
// navigation, discovery, control and error fields, the row lists and each listed row's control
// and playing flags, the workspace's library, settings, scenes, listening and ducking state, and
// the history's switch. Activity and clock ticks are left out: the window shows no meter of its
// own. Main thread only.
class ModelWatch final {
public:
    explicit ModelWatch(QObject* context, std::function<void()> changed);
    ~ModelWatch();
    ModelWatch(const ModelWatch&) = delete;
    ModelWatch& operator=(const ModelWatch&) = delete;

    // Watches `model` (none: nothing) from now on.
    void watch(AppModel* model);

private:
    void watchRows();
    void disconnectAll(std::vector<QMetaObject::Connection>& connections);

    QObject* context_;
    std::function<void()> changed_;
    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> modelConnections_;
    std::vector<QMetaObject::Connection> rowConnections_;
};

}  // namespace tonlark
