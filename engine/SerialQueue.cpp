/*
 * Runs queued functions one at a time on a worker thread; one mutex guards the deque and both
 * flags, wake_ reports new work or the end, and idle_ tells drain that nothing is left.
 */
#include "engine/SerialQueue.h"

namespace tonlark {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), thread_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    wake_.notify_all();
}

void SerialQueue::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return work_.empty() && !busy_; });
}

void SerialQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quitting_ || !work_.empty(); });
        if (work_.empty()) return;  // quitting, with nothing left to run
        auto work = std::move(work_.front());
        work_.pop_front();
        busy_ = true;
        // Unlocked so that the item may itself call async; busy_ keeps drain waiting meanwhile,
        // even if the deque is empty.
        lock.unlock();
        work();
        lock.lock();
        busy_ = false;
        if (work_.empty()) idle_.notify_all();
    }
}

}  // namespace tonlark
