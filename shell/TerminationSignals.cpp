/*
 * Carries signals from an asynchronous handler into the Qt event loop over one non-blocking pipe.
 * The pipe's ends and the replaced actions are file-level state, since a C handler receives no
 * object. The constructor opens the pipe before it installs the handlers, and the destructor
 * restores the old actions before it closes the pipe.
 */
#include "shell/TerminationSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tonlark {

namespace {

constexpr std::array<int, 4> watchedSignals{SIGTERM, SIGINT, SIGHUP, SIGUSR1};
int pipeEnds[2] = {-1, -1};
struct sigaction previous[4];

extern "C" void onTerminationSignal(int signal) {
    // write() can change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal that has not been handled yet.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    if (pipeEnds[0] >= 0) return;  // one instance per process
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Reads until the pipe is empty; a blocking end would stall the event loop here.
        while (::read(pipeEnds[0], &byte, 1) == 1) {
            if (handler_) handler_(byte);
        }
    });
    struct sigaction action{};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < watchedSignals.size(); ++i) sigaction(watchedSignals[i], &action, &previous[i]);
    installed_ = true;
}

TerminationSignals::~TerminationSignals() {
    // A second instance never set installed_, so destroying it leaves the first one's pipe and
    // handlers alone.
    if (!installed_) return;
    for (std::size_t i = 0; i < watchedSignals.size(); ++i) sigaction(watchedSignals[i], &previous[i], nullptr);
    notifier_.reset();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

}  // namespace tonlark
