#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tonlark {

// A queue that runs its work items one after another, in the order given, on a thread of its own.
class SerialQueue final {
public:
    explicit SerialQueue(std::string label);
    // Runs what is already queued, then ends the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work);
    // Waits until everything queued before this call has run. Not from the queue's own thread.
    void drain();

    const std::string& label() const { return label_; }

private:
    void run();

    const std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> work_;
    bool busy_ = false;
    bool quitting_ = false;
    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace tonlark
