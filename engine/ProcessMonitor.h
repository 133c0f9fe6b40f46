#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EqualizerSettings.h"
#include "core/LimiterSettings.h"
#include "engine/ActivityDevice.h"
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
// Three modes, chosen by the options it starts with:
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
// reports, and owners call it; destroying a session that is still live stops it as a last
// resort and hands a failed teardown's message to the options' teardownFailed.
class ProcessMonitor final {
public:
    struct Options final {
        std::vector<AudioObjectID> processes;
        // None: a metering session. A device: the session renders to it.
        std::optional<AudioObjectID> outputDevice;
        // With an output device: the software master, which leaves these processes alone.
        std::optional<std::vector<AudioObjectID>> excludedProcesses;
        // The render settings of a controlled or master session, cleaned when it starts.
        float gain = 1.0f;
        float balance = 0.0f;
        EqualizerSettings equalizer;
        LimiterSettings limiter;
        bool leveling = false;
        // Told the cleanup message when a session destroyed while live could not be torn down.
        std::function<void(const std::string&)> teardownFailed;
    };

    struct RouteListener {
        AudioObjectID object = kAudioNoObject;
        AudioPropertyAddress address;
        AudioPropertyListenerBlock block;
    };

    // Starts the session or throws AudioFailure. A failed start leaves nothing behind: the session
    // is stopped first; when that stop could not release everything, the failure thrown instead
    // carries the original text, a space and the cleanup message, status -1, requiring a restart.
    ProcessMonitor(AudioSystem& audio, Options options);
    ~ProcessMonitor();
    ProcessMonitor(const ProcessMonitor&) = delete;
    ProcessMonitor& operator=(const ProcessMonitor&) = delete;

    // Tears the session down as far as the audio system lets it. Returns the cleanup message when
    // something could not be released ("Audio cleanup failed (…). Quit and reopen Tonlark."),
    // nothing on success or when there was nothing left to stop. A listener whose object has
    // already gone ('!obj') counts as removed.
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
    void start(const Options& options);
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
    std::function<void(const std::string&)> teardownFailed_;
    // The listeners hold the session through this (weakly): a listener that runs after the session
    // is gone does nothing.
    std::shared_ptr<ProcessMonitor> self_;
};

}  // namespace tonlark
