#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace tonlark {

// SIGTERM, SIGINT and SIGHUP (and SIGUSR1, which asks for the audio report of a test run),
// turned into a call on the main thread with the signal's number: the signal handler only writes
// a byte to a pipe, whose reading end the event loop watches. One instance per process; the
// previous handlers come back when it is destroyed.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void(int signal)> handler, QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool installed() const { return installed_; }

private:
    std::function<void(int)> handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};

}  // namespace tonlark
