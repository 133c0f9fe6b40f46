/*
 * Keeps scheduled work in an unsorted list and runs it on the caller's thread, inside runDue or
 * advance. takeDue picks one due entry at a time, so the clock and the list are looked at afresh
 * after each piece of work, which may itself schedule, cancel or move the clock.
 */
#include "platform/scheduler/ManualScheduler.h"

#include <algorithm>
#include <limits>

namespace tonlark {

struct ManualScheduler::Entry final : ScheduledWork {
    double instant = 0;
    std::uint64_t sequence = 0;
    std::function<void()> work;
    bool cancelled = false;
    bool done = false;

    // Drops the work at once, so what it captured is released without waiting for takeDue to
    // remove the entry.
    void cancel() override {
        cancelled = true;
        work = nullptr;
    }
    bool isCancelled() const override { return cancelled; }
};

std::shared_ptr<ScheduledWork> ManualScheduler::runAt(double instant, std::function<void()> work) {
    auto entry = std::make_shared<Entry>();
    entry->instant = instant;
    entry->sequence = sequence_++;
    entry->work = std::move(work);
    entries_.push_back(entry);
    return entry;
}

std::shared_ptr<ScheduledWork> ManualScheduler::runSoon(std::function<void()> work) {
    return runAt(clock_.continuous(), std::move(work));
}

// Takes out the due entry with the earliest instant, and the lowest sequence among equals. At now
// = 5, entries (3, #2), (3, #1) and (6, #0) yield #1, then #2, then null.
std::shared_ptr<ManualScheduler::Entry> ManualScheduler::takeDue(double now) {
    std::erase_if(entries_, [](const auto& e) { return e->cancelled || e->done; });
    auto best = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->instant > now) continue;
        if (best == entries_.end() || (*it)->instant < (*best)->instant ||
            ((*it)->instant == (*best)->instant && (*it)->sequence < (*best)->sequence))
            best = it;
    }
    if (best == entries_.end()) return nullptr;
    auto entry = *best;
    entries_.erase(best);
    return entry;
}

std::size_t ManualScheduler::runDue() {
    std::size_t ran = 0;
    // The entry has left the list before its work runs, so work that schedules more cannot disturb
    // an iteration. Work that keeps calling runSoon on itself keeps this loop going.
    while (auto entry = takeDue(clock_.continuous())) {
        entry->done = true;
        auto work = std::move(entry->work);
        if (work) {
            work();
            ++ran;
        }
    }
    return ran;
}

std::size_t ManualScheduler::advance(double seconds) {
    // The end is fixed before anything runs. From 10, advance(5) with work at 12 and 14 stops the
    // clock at 12, 14 and 15.
    const double end = clock_.continuous() + seconds;
    std::size_t ran = runDue();
    for (;;) {
        const double next = nextInstant();
        // With nothing waiting, next is infinity, which also ends the loop.
        if (next > end) break;
        if (next > clock_.continuous()) clock_.advance(next - clock_.continuous());
        ran += runDue();
    }
    if (end > clock_.continuous()) clock_.advance(end - clock_.continuous());
    return ran + runDue();
}

std::size_t ManualScheduler::pending() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->cancelled && !e->done; }));
}

double ManualScheduler::nextInstant() const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& e : entries_)
        if (!e->cancelled && !e->done) next = std::min(next, e->instant);
    return next;
}

}  // namespace tonlark
