#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace tonlark {

// Runs work on background threads of low ("utility") priority: every task gets a thread of its
// own at once, so a task that blocks never delays another. Thread-safe. The destructor waits
// for the tasks that still run.
class UtilityTasks final {
public:
    UtilityTasks() = default;
    ~UtilityTasks();
    UtilityTasks(const UtilityTasks&) = delete;
    UtilityTasks& operator=(const UtilityTasks&) = delete;

    // Throws std::system_error when no thread can be started; the task then never runs.
    void start(std::function<void()> task);
    // Waits until every task started so far has finished.
    void wait();
    std::size_t running() const;

private:
    void launch(std::function<void()> task);

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t running_ = 0;
};

}  // namespace tonlark
