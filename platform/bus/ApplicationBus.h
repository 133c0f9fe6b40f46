#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace tonlark {

// The names the program is known by on the session bus.
struct BusNames final {
    static constexpr const char* service = "app.tonlark.Tonlark";
    static constexpr const char* applicationPath = "/app/tonlark/Tonlark";
    static constexpr const char* applicationInterface = "app.tonlark.Tonlark.Application";
    static constexpr const char* actionsPath = "/app/tonlark/Tonlark/Actions";
    static constexpr const char* actionsInterface = "app.tonlark.Tonlark.Actions";
};

// The program on the user's session bus: one running instance per session, which owns the
// well-known name and offers its objects; a second start finds the name taken and asks the
// running instance to reopen. Objects are registered before the name is taken, so that a
// caller that sees the name always finds the objects behind it. Main thread only.
class ApplicationBus {
public:
    enum class Claim {
        owner,        // this process owns the name now
        running,      // another instance owns it
        unavailable,  // no session bus, or the bus refused for another reason (see error())
    };

    virtual ~ApplicationBus() = default;

    virtual bool connected() const = 0;
    // Offers `object` at `path`: its public slots are the methods of the D-Bus interface its
    // "D-Bus Interface" class info names. False when the bus refused (see error()).
    virtual bool registerObject(const QString& path, QObject* object) = 0;
    virtual Claim claim() = 0;
    // Asks the running instance to open its mixer window; false when it could not be reached.
    virtual bool reopenRunning() = 0;
    virtual QString error() const = 0;
};

// The application object: its one method, Reopen, opens the mixer window of the running
// instance.
class ApplicationObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tonlark.Tonlark.Application")

public:
    explicit ApplicationObject(std::function<void()> reopen, QObject* parent = nullptr)
        : QObject(parent), reopen_(std::move(reopen)) {}

public slots:
    void Reopen() {
        if (reopen_) reopen_();
    }

private:
    std::function<void()> reopen_;
};

}  // namespace tonlark
