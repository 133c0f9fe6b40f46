/*
 * Buses that share one Session compete for its single owner slot. claim() takes the slot when it
 * is free, and reopenRunning() on one bus looks up the object the owner registered and invokes
 * Reopen on it. Objects are kept per bus in a QPointer, so a destroyed one is found as null.
 */
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <map>
#include <memory>

#include "platform/bus/ApplicationBus.h"

namespace tonlark {

// A session bus inside the process, for tests: every InMemoryApplicationBus made on the same
// Session is one process on that bus.
class InMemoryApplicationBus final : public ApplicationBus {
public:
    struct Session final {
        InMemoryApplicationBus* owner = nullptr;
        bool available = true;
    };

    explicit InMemoryApplicationBus(std::shared_ptr<Session> session) : session_(std::move(session)) {}
    ~InMemoryApplicationBus() override {
        // Clearing the slot only for its holder lets a bus that lost the claim go away without
        // freeing the running one.
        if (session_->owner == this) session_->owner = nullptr;
    }

    bool connected() const override { return session_->available; }
    bool registerObject(const QString& path, QObject* object) override {
        if (!session_->available || objects_.contains(path)) return false;
        objects_[path] = object;
        return true;
    }
    Claim claim() override {
        if (!session_->available) return Claim::unavailable;
        // Claiming again from the owner itself falls through and succeeds.
        if (session_->owner && session_->owner != this) return Claim::running;
        session_->owner = this;
        return Claim::owner;
    }
    bool reopenRunning() override {
        InMemoryApplicationBus* owner = session_->owner;
        if (!owner) return false;
        QObject* object = owner->object(QString::fromLatin1(BusNames::applicationPath));
        // False when the object is gone or has no invokable Reopen.
        return object && QMetaObject::invokeMethod(object, "Reopen");
    }
    QString error() const override { return {}; }

    QObject* object(const QString& path) const {
        auto found = objects_.find(path);
        return found == objects_.end() ? nullptr : found->second.data();
    }

private:
    std::shared_ptr<Session> session_;
    std::map<QString, QPointer<QObject>> objects_;
};

}  // namespace tonlark
