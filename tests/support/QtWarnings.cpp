/*
 * Turns Qt messages into GoogleTest failures unless a living ExpectQtWarning claims them. The
 * handler and those objects share one map behind a mutex: the constructor adds a pattern under a
 * fresh id, the handler counts matches, and the destructor removes the entry and checks the count.
 * Debug and info messages are only printed.
 */
#include "tests/support/QtWarnings.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QtGlobal>
#include <cstdio>
#include <map>
#include <mutex>

namespace tonlark::test {

namespace {

struct Expectation {
    QRegularExpression pattern;
    int seen = 0;
};

std::mutex mutex;
std::map<int, Expectation> expectations;
int nextId = 1;

// Messages of the offscreen platform plugin about window features it cannot provide; they say
// nothing about our code.
bool isPlatformNoise(const QString& text) {
    return text.contains(QLatin1String("This plugin does not support"));
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    if (isPlatformNoise(text)) return;
    {
        std::lock_guard lock(mutex);
        // The map runs in id order, so when two patterns match one message, the older expectation
        // counts it and the newer one does not.
        for (auto& [id, e] : expectations) {
            if (e.pattern.match(text).hasMatch()) {
                ++e.seen;
                return;
            }
        }
    }
    const char* kind = type == QtWarningMsg ? "warning" : type == QtCriticalMsg ? "critical" : "fatal";
    ADD_FAILURE() << "Qt " << kind << (context.category ? QByteArray(" [") + context.category + "]" : QByteArray()).constData()
                  << ": " << text.toStdString();
    if (type == QtFatalMsg) std::abort();
}

}  // namespace

void installQtMessageGuard() { qInstallMessageHandler(handler); }

ExpectQtWarning::ExpectQtWarning(const QString& pattern, int minimum) : minimum_(minimum), pattern_(pattern) {
    std::lock_guard lock(mutex);
    id_ = nextId++;
    expectations[id_] = {QRegularExpression(pattern), 0};
}

ExpectQtWarning::~ExpectQtWarning() {
    int seen;
    {
        // The count is copied out so that the check below runs without the lock, which is not
        // recursive: a Qt message sent while it is held would block in the handler.
        std::lock_guard lock(mutex);
        seen = expectations[id_].seen;
        expectations.erase(id_);
    }
    EXPECT_GE(seen, minimum_) << "expected a Qt warning matching " << pattern_.toStdString();
}

int ExpectQtWarning::seen() const {
    std::lock_guard lock(mutex);
    return expectations.at(id_).seen;
}

}  // namespace tonlark::test
