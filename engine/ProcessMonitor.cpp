/*
 * Builds, checks and tears down one audio tap session. The constructor calls start, which creates
 * the tap, then the aggregate device that reads it, then the IO procedure, and adds route
 * listeners last when the session plays audio. Each resource goes into a member as soon as it
 * exists, so stop can release whatever a start that failed halfway has made. Listeners only set a
 * flag, and validateRoute compares the current route with the output and rate recorded at the
 * start. The IO procedure works on the meter or render record from another thread, so stop frees
 * these only after the procedure or its device is gone.
 */
#include "engine/ProcessMonitor.h"

#include <mutex>

#include "core/AudioCleanup.h"
#include "core/Uuid.h"

namespace tonlark {

namespace {

namespace Sel = AudioSelector;

// The records that could not be freed: kept reachable for the rest of the process.
struct Retained {
    // Guards both lists, which stop fills and retainedRecordCount reads.
    std::mutex mutex;
    std::vector<MeterState*> meters;
    std::vector<RenderState*> renders;
};
Retained& retained() {
    static Retained* r = new Retained;  // never destroyed: an IO thread may outlive static teardown
    return *r;
}

}  // namespace

// The process list and the teardown callback are moved out of the options here, so start must use
// processes_ and not options.processes. The deleter of self_ does nothing: the pointer does not
// own the session and exists so that listeners can hold a weak reference to it.
ProcessMonitor::ProcessMonitor(AudioSystem& audio, Options options)
    : audio_(audio),
      hardware_(audio),
      processes_(std::move(options.processes)),
      teardownFailed_(std::move(options.teardownFailed)),
      self_(this, [](ProcessMonitor*) {}) {
    // Every mode gets a meter record, though only a metering session hands it to its IO procedure.
    meter_ = meterCreate();
    if (meter_ == nullptr) throw AudioFailure("Allocate meter", -1);
    // A constructor that throws never gets its destructor run, so both handlers must call stop
    // themselves to release what start had made.
    try {
        start(options);
    } catch (const AudioFailure& failure) {
        const auto message = stop();
        if (!message) throw;
        throw AudioFailure(failure.errorDescription() + " " + *message, -1, true);
    } catch (...) {
        stop();
        throw;
    }
}

ProcessMonitor::~ProcessMonitor() {
    // A session dropped while live would leave its tap in place and its application muted. The
    // owner still needs to hear when that teardown failed: the program must then be restarted.
    if (auto message = stop(); message && teardownFailed_) teardownFailed_(*message);
}

void ProcessMonitor::start(const Options& options) {
    const auto& outputDevice = options.outputDevice;
    const auto& excludedProcesses = options.excludedProcesses;
    const bool plays = outputDevice.has_value();
    // This is the route the session is built for. It is compared again before rendering is set up
    // and on each validateRoute.
    if (plays) sourceOutput_ = hardware_.readUInt32Property(kAudioSystemObject, Sel::defaultOutputDevice);

    ProcessTapDescription description;
    if (plays && excludedProcesses) {
        isMaster_ = true;
        // The tap made below covers a single stream of the device, so sound on a second stream
        // would escape the master.
        if (hardware_.readAudioObjectIDs(*outputDevice, Sel::streams, AudioScope::output).size() != 1)
            throw AudioFailure("Software master requires a single stereo output stream", -1);
        const double rate = hardware_.readNominalSampleRate(*outputDevice);
        hardware_.checkStereoFloatStreams(*outputDevice, AudioScope::output, rate);
        const std::string uid = hardware_.readStringProperty(*outputDevice, Sel::deviceUID);
        description = ProcessTapDescription::excluding(*excludedProcesses, uid, 0);
    } else {
        if (plays) hardware_.checkProcessOutput(processes_, *sourceOutput_);
        description = ProcessTapDescription::stereoMixdown(processes_);
    }
    description.name = activityDeviceName;
    description.isPrivate = true;
    description.processRestore = false;
    // A playing session renders the tapped sound itself, so the original is muted or it would be
    // heard twice.
    description.muteBehavior = plays ? TapMuteBehavior::mutedWhenTapped : TapMuteBehavior::unmuted;
    // A failed creation may still have made the tap: whatever id came back is destroyed by stop.
    if (const AudioStatus status = audio_.createProcessTap(description, tap_))
        throw AudioFailure("Access app audio", status);

    AudioStreamDescription format;
    std::uint32_t size = sizeof format;
    if (const AudioStatus status = audio_.getPropertyData(tap_, {Sel::tapFormat}, size, &format))
        throw AudioFailure("Read tap format", status);
    // Testing both flags together requires float to be set and big-endian to be clear, and ignores
    // the other flags: float with packed passes, float with big-endian fails.
    const std::uint32_t endianness = AudioFormat::flagFloat | AudioFormat::flagBigEndian;
    if (format.formatID != AudioFormat::linearPCM ||
        (format.formatFlags & endianness) != AudioFormat::flagFloat || format.bitsPerChannel != 32)
        throw AudioFailure("Unsupported audio sample format", AudioHardware::unsupportedFormatStatus);

    AggregateDeviceDescription aggregate;
    aggregate.name = activityDeviceName;
    // The random part keeps the identifiers of sessions apart, and the prefix is what
    // listOutputDevices uses to hide these devices from the user.
    aggregate.uid = std::string(activityDeviceUIDPrefix) + Uuid::random().text();
    aggregate.isPrivate = true;
    aggregate.tapAutoStart = true;
    aggregate.taps = {{description.uuid, true}};
    if (plays) {
        const std::string uid = hardware_.readStringProperty(*outputDevice, Sel::deviceUID);
        aggregate.master = uid;
        aggregate.subDevices = {{uid, 0u, 2u}};
        // Set only for sessions that play; validateRoute takes an empty value to mean metering and
        // checks nothing.
        controlledOutput_ = *outputDevice;
        outputRate_ = hardware_.readNominalSampleRate(*outputDevice);
    }
    if (const AudioStatus status = audio_.createAggregateDevice(aggregate, aggregate_))
        throw AudioFailure("Create activity device", status);

    // A rate that cannot be read does not stop the session: analysisRate_ is then 0, which users
    // of the rate must expect.
    try {
        analysisRate_ = hardware_.readNominalSampleRate(aggregate_);
    } catch (const AudioFailure&) {
        analysisRate_ = 0;
    }

    AudioDeviceIOProcID io{};
    if (!plays) {
        if (const AudioStatus status = audio_.createIOProcID(aggregate_, meterIOProc, meter_, io))
            throw AudioFailure("Create audio meter", status);
    } else {
        // Both directions of the new device must carry stereo float at the output's rate before a
        // render procedure is attached to it.
        hardware_.checkStereoFloatStreams(aggregate_, AudioScope::input, outputRate_);
        hardware_.checkStereoFloatStreams(aggregate_, AudioScope::output, outputRate_);
        // The default output may have changed during the calls above. No render record is made
        // then, and the start fails before anything is played to the old route.
        const AudioObjectID now = hardware_.readUInt32Property(kAudioSystemObject, Sel::defaultOutputDevice);
        RenderState* render = now == *sourceOutput_ ? renderCreate(outputRate_, options.gain) : nullptr;
        if (render == nullptr) throw AudioFailure("Output changed while preparing control", -1);
        // Stored before the settings are applied, so stop finds the record if a later step throws.
        gain_ = render;
        setRenderBalance(gain_, options.balance);
        // Balance, equaliser, limiter and leveling are all set before the IO procedure exists, so
        // the first rendered buffer already uses them. lastEqualizer_ keeps the cleaned values,
        // which may differ from the ones passed in.
        const EqualizerSettings equalizer = options.equalizer.sanitized();
        setRenderEqualizer(gain_, static_cast<float>(equalizer.low), static_cast<float>(equalizer.mid),
                           static_cast<float>(equalizer.high));
        lastEqualizer_ = equalizer;
        const LimiterSettings limiter = options.limiter.sanitized();
        setRenderLimiter(gain_, limiter.enabled, static_cast<float>(limiter.ceilingDB),
                         static_cast<float>(limiter.releaseMS));
        setRenderLeveling(gain_, options.leveling ? 1u : 0u);
        if (const AudioStatus status = audio_.createIOProcID(aggregate_, controlIOProc, gain_, io))
            throw AudioFailure("Create controlled playback", status);
    }
    // Recorded before the device starts, so a failed start still gets the procedure destroyed.
    ioProc_ = io;
    if (const AudioStatus status = audio_.startDevice(aggregate_, io))
        throw AudioFailure("Start audio meter", status);
    if (!plays) return;

    watch(kAudioSystemObject, Sel::defaultOutputDevice);
    watch(*outputDevice, Sel::nominalSampleRate);
    watch(*outputDevice, Sel::isAlive);
    // The session's own device lapses when part of it is removed underneath it.
    watch(aggregate_, Sel::isAlive);
    // A format change on any stream of the aggregate device, in either direction, would break the
    // layout checked above.
    for (const auto scope : {AudioScope::input, AudioScope::output})
        for (AudioObjectID stream : hardware_.readAudioObjectIDs(aggregate_, Sel::streams, scope))
            watch(stream, Sel::virtualFormat);
}

// Registers a listener that only flags the session; the owner has to read routeChanged and act on
// it. A failure throws and so ends the start.
void ProcessMonitor::watch(AudioObjectID object, std::uint32_t selector) {
    const AudioPropertyAddress address{selector, AudioScope::global, kAudioElementMain};
    std::weak_ptr<ProcessMonitor> session = self_;
    auto block =
        makeAudioPropertyListenerBlock([session](AudioObjectID, const std::vector<AudioPropertyAddress>&) {
            if (auto monitor = session.lock()) monitor->markRouteChanged();
        });
    if (const AudioStatus status = audio_.addPropertyListenerBlock(object, address, block))
        throw AudioFailure("Watch controlled output", status);
    // Kept only after registration succeeded, with the same block, because removal has to name the
    // block that was added.
    routeListeners_.push_back({object, address, std::move(block)});
}

// Every step is tried even when an earlier one failed, and the failures are gathered into one
// message. The members are cleared either way, so a second call, such as the destructor's after an
// owner's, finds nothing to do and returns nothing.
std::optional<std::string> ProcessMonitor::stop() {
    std::vector<std::string> failures;
    for (const auto& listener : routeListeners_) {
        const AudioStatus status =
            audio_.removePropertyListenerBlock(listener.object, listener.address, listener.block);
        // An object that has gone (an unplugged output, its streams) took its listeners with it.
        if (status != 0 && status != AudioStatusCode::badObject)
            failures.push_back("listener: " + std::to_string(status));
    }
    routeListeners_.clear();

    // Both stay 0 when no procedure was created. The records are then freed below, which is right
    // because no IO thread ever received them.
    AudioStatus stopped = 0, detached = 0;
    if (ioProc_) {
        stopped = audio_.stopDevice(aggregate_, *ioProc_);
        detached = audio_.destroyIOProcID(aggregate_, *ioProc_);
    }
    ioProc_.reset();
    // Empty means there was nothing to destroy, which is different from a status of 0 for a
    // destruction that worked.
    std::optional<AudioStatus> device, tap;
    // The aggregate device reads from the tap, so it goes first.
    if (aggregate_ != kAudioNoObject) device = audio_.destroyAggregateDevice(aggregate_);
    aggregate_ = kAudioNoObject;
    if (tap_ != kAudioNoObject) tap = audio_.destroyProcessTap(tap_);
    tap_ = kAudioNoObject;
    for (auto& text : AudioCleanup::failureDescriptions(stopped, detached, device, tap))
        failures.push_back(std::move(text));

    // Only once the procedure is gone, or its device is, can the IO thread no longer touch them.
    if (detached == 0 || (device && *device == 0)) {
        if (meter_) meterFree(meter_);
        if (gain_) renderFree(gain_);
    } else if (meter_ || gain_) {
        // Reached when the procedure could not be destroyed and the device was not destroyed
        // either. Freeing the records could pull memory from under a running IO thread, so they
        // are kept instead.
        Retained& r = retained();
        std::lock_guard lock(r.mutex);
        if (meter_) r.meters.push_back(meter_);
        if (gain_) r.renders.push_back(gain_);
    }
    // Cleared whether freed or kept, so a later stop cannot free a record twice or list it again.
    meter_ = nullptr;
    gain_ = nullptr;

    if (failures.empty()) return std::nullopt;
    std::string message = "Audio cleanup failed (";
    // Two listeners failing with -50 and -66 give "listener: -50, listener: -66" between the
    // brackets.
    for (std::size_t i = 0; i < failures.size(); ++i) message += (i ? ", " : "") + failures[i];
    return message + "). Quit and reopen Tonlark.";
}

void ProcessMonitor::validateRoute() const {
    if (!controlledOutput_) return;
    // The output and its rate first: when either changed, that is the reason to give, whatever
    // the process and stream checks below would say about the new route. The outputs are
    // compared before the old output is read: it may be the one that has gone.
    const AudioObjectID output = hardware_.readUInt32Property(kAudioSystemObject, Sel::defaultOutputDevice);
    if (sourceOutput_ && output != *sourceOutput_) throw AudioFailure("Audio output changed; control released", -1);
    // An exact comparison works because both values are read from the same property: a move from
    // 48000 to 44100 ends the session. A failed read throws as well.
    if (hardware_.readNominalSampleRate(*controlledOutput_) != outputRate_)
        throw AudioFailure("Audio output changed; control released", -1);
    // The session's own device lapses when part of it was removed underneath it.
    if (hardware_.readUInt32Property(aggregate_, Sel::isAlive) == 0)
        throw AudioFailure("Audio output changed; control released", -1);
    // The master taps the device and not a list of processes, so it has no process outputs to
    // check.
    if (!isMaster_ && sourceOutput_) hardware_.checkProcessOutput(processes_, *sourceOutput_);
    hardware_.checkStereoFloatStreams(aggregate_, AudioScope::input, outputRate_);
    hardware_.checkStereoFloatStreams(aggregate_, AudioScope::output, outputRate_);
}

std::size_t ProcessMonitor::retainedRecordCount() {
    Retained& r = retained();
    std::lock_guard lock(r.mutex);
    // Nothing removes records from these lists, so the count never falls. A failed teardown adds
    // one for a metering session and two, meter and render, for one that was playing.
    return r.meters.size() + r.renders.size();
}

}  // namespace tonlark
