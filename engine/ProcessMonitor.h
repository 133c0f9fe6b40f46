#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EqualizerSettings.h"
#include "engine/AudioFailure.h"
#include "engine/AudioHardware.h"
#include "engine/render/MeterState.h"
#include "engine/render/RenderState.h"
#include "platform/audio/AudioSystem.h"

namespace tonlark {

// One tap session: a process tap on a set of processes, a private aggregate device that reads
// the tap, an IO procedure on that device, the real-time records it works on and, for sessions
// that play audio, the listeners that notice when the route underneath changes.
//
// Three modes, chosen by the constructor's arguments:
//  - metering (no output device): a stereo mixdown of the processes, left audible, read by the
//    meter procedure;
//  - controlled (an output device, no excluded list): the processes muted at their source while
//    tapped and rendered to the output device with the session's gain, balance, equaliser,
//    leveling and limiter;
//  - software master (an output device and an excluded list): everything playing to the output
//    device's stream except the excluded processes, muted while tapped and rendered back.
//
// Created, used and stopped on the main thread. Owners reach the real-time records through
// meter() and gain() and call the render module on them directly. stop() is the teardown that
// reports; destroying a session that is still live stops it too (its message is dropped).
class ProcessMonitor final {
public:
    struct RouteListener {
        AudioObjectID object = kAudioNoObject;
        AudioPropertyAddress address;
        AudioPropertyListenerBlock block;
    };

    // The name of the program's taps and aggregate devices, and the prefix of the latter's unique
    // ids (followed by a new UUID).
    static constexpr const char* activityName = "Tonlark activity";
    static constexpr const char* aggregateUIDPrefix = "com.tonlark.monitor.";

    // Starts the session or throws AudioFailure. A failed start leaves nothing behind: the session
    // is stopped first; when that stop could not release everything, the failure thrown instead
    // carries the original text, a space and the cleanup message, status -1, requiring a restart.
    ProcessMonitor(AudioSystem& audio, std::vector<AudioObjectID> processes,
                   std::optional<AudioObjectID> outputDevice, bool limiterEnabled, bool leveling,
                   std::optional<std::vector<AudioObjectID>> excludedProcesses, float gain, float balance,
                   double low, double mid, double high, double ceilingDB, double releaseMS);
    ~ProcessMonitor();
    ProcessMonitor(const ProcessMonitor&) = delete;
    ProcessMonitor& operator=(const ProcessMonitor&) = delete;

    // Tears the session down as far as the audio system lets it. Returns the cleanup message when
    // something could not be released ("Audio cleanup failed (…). Quit and reopen Tonlark."),
    // nothing on success or when there was nothing left to stop.
    std::optional<std::string> stop();
    // Checks that a controlled or master session can keep running; a metering session always
    // passes. A changed default output or output rate fails with "Audio output changed; control
    // released".
    void validateRoute() const;
    // What every route listener does: flags the session.
    void markRouteChanged() { routeChanged_ = true; }

    const std::vector<AudioObjectID>& processes() const { return processes_; }
    AudioObjectID tap() const { return tap_; }
    AudioObjectID aggregate() const { return aggregate_; }
    std::optional<AudioDeviceIOProcID> ioProc() const { return ioProc_; }
    MeterState* meter() const { return meter_; }
    RenderState* gain() const { return gain_; }
    // The equaliser last given to the render record; the owner compares and updates it.
    const std::optional<EqualizerSettings>& lastEqualizer() const { return lastEqualizer_; }
    void setLastEqualizer(const EqualizerSettings& settings) { lastEqualizer_ = settings; }
    std::optional<AudioObjectID> sourceOutput() const { return sourceOutput_; }
    bool isMaster() const { return isMaster_; }
    std::optional<AudioObjectID> controlledOutput() const { return controlledOutput_; }
    double outputRate() const { return outputRate_; }
    double analysisRate() const { return analysisRate_; }
    bool routeChanged() const { return routeChanged_; }
    const std::vector<RouteListener>& routeListeners() const { return routeListeners_; }

    // Real-time records whose teardown failed stay allocated for the rest of the process, because
    // an IO thread may still use them; this counts them.
    static std::size_t retainedRecordCount();

private:
    void start(std::optional<AudioObjectID> outputDevice, bool limiterEnabled, bool leveling,
               const std::optional<std::vector<AudioObjectID>>& excludedProcesses, float gain, float balance,
               double low, double mid, double high, double ceilingDB, double releaseMS);
    void watch(AudioObjectID object, std::uint32_t selector);

    AudioSystem& audio_;
    AudioHardware hardware_;
    std::vector<AudioObjectID> processes_;
    AudioObjectID tap_ = kAudioNoObject;
    AudioObjectID aggregate_ = kAudioNoObject;
    std::optional<AudioDeviceIOProcID> ioProc_;
    MeterState* meter_ = nullptr;
    RenderState* gain_ = nullptr;
    std::optional<EqualizerSettings> lastEqualizer_;
    std::optional<AudioObjectID> sourceOutput_;
    bool isMaster_ = false;
    std::optional<AudioObjectID> controlledOutput_;
    double outputRate_ = 0;
    double analysisRate_ = 0;
    bool routeChanged_ = false;
    std::vector<RouteListener> routeListeners_;
    // The listeners hold the session through this (weakly): a listener that runs after the session
    // is gone does nothing.
    std::shared_ptr<ProcessMonitor> self_;
};

}  // namespace tonlark
