#pragma once

namespace tonlark {

// Whether monitoring resumes after the computer wakes. Three states: running (both false),
// suspended with resume (both true) and suspended without resume (`isSuspended` only).
struct MonitoringLifecycle final {
    bool isSuspended = false;      // monitoring was stopped because the computer went to sleep
    bool resumeDiscovery = false;  // monitoring was running then and restarts on wake

    // Called on sleep with whether monitoring is on; a second suspension changes nothing.
    void suspend(bool resume) {
        if (isSuspended) return;
        isSuspended = true;
        resumeDiscovery = resume;
    }
    // Called when the user or a recovery makes a later wake leave monitoring as it is.
    void clearResume() { resumeDiscovery = false; }
    // Called on wake: whether to restart monitoring; always returns to running.
    bool resume() {
        const bool restart = isSuspended && resumeDiscovery;
        *this = MonitoringLifecycle();
        return restart;
    }
};

}  // namespace tonlark
