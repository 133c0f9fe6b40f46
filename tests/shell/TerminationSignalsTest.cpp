#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <vector>

#include "shell/TerminationSignals.h"

namespace tonlark {
namespace {

// Every way a session ends a program reaches the main thread as a call with the signal's number.
TEST(TerminationSignals, EachSignalArrivesOnTheEventLoop) {
    int argc = 1;
    char name[] = "termination_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::vector<int> seen;
    {
        TerminationSignals signals_([&seen](int s) { seen.push_back(s); });
        ASSERT_TRUE(signals_.installed());
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) std::raise(s);
        EXPECT_TRUE(seen.empty());  // not inside the signal handler
        QElapsedTimer timer;
        timer.start();
        while (seen.size() < 4 && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT, SIGHUP, SIGUSR1}));
    // The previous handling is back: SIGHUP ignored stays ignored once the watch is gone.
    std::signal(SIGHUP, SIG_IGN);
    {
        TerminationSignals again([](int) {});
        EXPECT_TRUE(again.installed());
    }
    EXPECT_EQ(std::signal(SIGHUP, SIG_DFL), SIG_IGN);
}

}  // namespace
}  // namespace tonlark
