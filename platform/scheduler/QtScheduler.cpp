#include "platform/scheduler/QtScheduler.h"

#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <cmath>

namespace tonlark {

namespace {

struct TimerWork final : ScheduledWork {
    QPointer<QTimer> timer;  // owned by the scheduler's context; null once fired or cancelled
    bool cancelled = false;

    void cancel() override {
        cancelled = true;
        if (timer) {
            timer->stop();
            timer->deleteLater();
            timer = nullptr;
        }
    }
    bool isCancelled() const override { return cancelled; }
};

// The instant a timer waits for, kept on the timer itself.
constexpr const char* instantProperty = "tonlarkInstant";

}  // namespace

QtScheduler::QtScheduler(const Clock& clock) : clock_(clock) {}

QtScheduler::~QtScheduler() = default;

void QtScheduler::start(QTimer& timer, double instant) const {
    const double delay = instant - clock_.continuous();
    const int ms = std::isfinite(delay) && delay > 0 ? static_cast<int>(std::ceil(delay * 1000.0)) : 0;
    timer.start(ms);
}

std::shared_ptr<ScheduledWork> QtScheduler::runAt(double instant, std::function<void()> work) {
    auto handle = std::make_shared<TimerWork>();
    auto* timer = new QTimer(&context_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setProperty(instantProperty, instant);
    handle->timer = timer;
    // The connection keeps the handle alive until the timer fires or is cancelled, so dropping
    // the handle does not cancel the work.
    QObject::connect(timer, &QTimer::timeout, timer, [handle, timer, work = std::move(work)] {
        timer->deleteLater();
        if (handle->cancelled) return;
        handle->timer = nullptr;
        work();
    });
    start(*timer, instant);
    return handle;
}

void QtScheduler::recheck() {
    for (QTimer* timer : context_.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!timer->isActive()) continue;  // fired or cancelled, waiting to be deleted
        start(*timer, timer->property(instantProperty).toDouble());
    }
}

std::shared_ptr<ScheduledWork> QtScheduler::runSoon(std::function<void()> work) {
    return runAt(clock_.continuous(), std::move(work));
}

}  // namespace tonlark
