#include "platform/proc/UtilityTasks.h"

#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace tonlark {

UtilityTasks::~UtilityTasks() { wait(); }

void UtilityTasks::start(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    try {
        launch(std::move(task));
    } catch (...) {
        std::lock_guard lock(mutex_);
        if (--running_ == 0) idle_.notify_all();
        throw;
    }
}

void UtilityTasks::launch(std::function<void()> task) {
    std::thread([this, task = std::move(task)]() mutable {
        // Linux gives every thread its own nice value: this one yields to the rest of the program.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        task();
        task = nullptr;  // whatever it holds goes before the owner may be gone
        std::lock_guard lock(mutex_);
        if (--running_ == 0) idle_.notify_all();
    }).detach();
}

void UtilityTasks::wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
}

std::size_t UtilityTasks::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

}  // namespace tonlark
