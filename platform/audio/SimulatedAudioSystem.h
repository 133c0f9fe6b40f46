#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioScenario.h"
#include "platform/audio/AudioSystem.h"

namespace tonlark {

// The calls of AudioSystem, as targets of fault injection and hooks.
enum class AudioOperation {
    hasProperty,
    isPropertySettable,
    getPropertyDataSize,
    getPropertyData,
    setPropertyData,
    addPropertyListener,
    removePropertyListener,
    createProcessTap,
    destroyProcessTap,
    createAggregateDevice,
    destroyAggregateDevice,
    createIOProcID,
    destroyIOProcID,
    startDevice,
    stopDevice,
};

// Which objects a fault applies to.
struct AudioFaultTarget {
    enum class Kind {
        anyObject,
        object,
        anyHardwareDevice,
        anyAggregateDevice,
        anyTap,
        anyProcess,
        anyStream
    };
    Kind kind = Kind::anyObject;
    AudioObjectID object = kAudioNoObject;

    static AudioFaultTarget any() { return {}; }
    static AudioFaultTarget of(AudioObjectID object) { return {Kind::object, object}; }
    static AudioFaultTarget anyHardwareDevice() { return {Kind::anyHardwareDevice}; }
    static AudioFaultTarget anyAggregateDevice() { return {Kind::anyAggregateDevice}; }
    static AudioFaultTarget anyTap() { return {Kind::anyTap}; }
    static AudioFaultTarget anyProcess() { return {Kind::anyProcess}; }
    static AudioFaultTarget anyStream() { return {Kind::anyStream}; }
};

enum class FaultRepeat { once, always };

// An in-process audio system: hardware output devices, processes that play sound through
// them, process taps, private aggregate devices and IO procedures that really run, once per
// cycle, with sound flowing between them. Every call is thread-safe.
//
// Per cycle of framesPerCycle frames: every playing process renders a stereo block; every tap
// receives the sum of the blocks it covers; every aggregate device with a started IO procedure
// hands its taps' sound to the procedure as input and adds the procedure's output into its
// sub-device; every hardware device plays the blocks of the processes that play to it and are
// not muted by a tap, plus what aggregate devices wrote into it, scaled by its volume.
//
// Running: advance() runs cycles synchronously on the caller's thread (manual mode, for tests);
// startRealtime() runs them on an IO thread at the buffer period. The scenario's cycle choices
// say how cycles come (AudioCycleSpec): by default realistic in real time (changing frame
// counts, missed cycles, distinct timestamps, each device's procedures on a thread of its own)
// and plain and reproducible when run by hand. The sound this program itself renders counts as
// the output of its own process object (one cycle late for taps).
//
// As strict as a real server: listener calls on objects that have gone fail with '!obj', a
// queued notification is delivered even after its listener was removed, a sub-device's stream
// format reaches the aggregate devices built on it, and creations can be made to fail while
// leaving their object behind.
class SimulatedAudioSystem final : public AudioSystem {
public:
    explicit SimulatedAudioSystem(const AudioScenario& scenario = {});
    ~SimulatedAudioSystem() override;
    SimulatedAudioSystem(const SimulatedAudioSystem&) = delete;
    SimulatedAudioSystem& operator=(const SimulatedAudioSystem&) = delete;

    // --- AudioSystem
    bool hasProperty(AudioObjectID object, const AudioPropertyAddress& address) override;
    AudioStatus isPropertySettable(AudioObjectID object, const AudioPropertyAddress& address,
                                   bool& settable) override;
    AudioStatus getPropertyDataSize(AudioObjectID object, const AudioPropertyAddress& address,
                                    std::uint32_t& size) override;
    AudioStatus getPropertyData(AudioObjectID object, const AudioPropertyAddress& address,
                                std::uint32_t& ioSize, void* data) override;
    AudioStatus setPropertyData(AudioObjectID object, const AudioPropertyAddress& address, std::uint32_t size,
                                const void* data) override;
    AudioStatus addPropertyListenerBlock(AudioObjectID object, const AudioPropertyAddress& address,
                                         const AudioPropertyListenerBlock& block) override;
    AudioStatus removePropertyListenerBlock(AudioObjectID object, const AudioPropertyAddress& address,
                                            const AudioPropertyListenerBlock& block) override;
    // Without a dispatcher, listener calls wait in the main queue until drainMainQueue().
    void setMainDispatcher(AudioMainDispatcher dispatcher) override;
    AudioStatus createProcessTap(const ProcessTapDescription& description, AudioObjectID& tap) override;
    AudioStatus destroyProcessTap(AudioObjectID tap) override;
    AudioStatus createAggregateDevice(const AggregateDeviceDescription& description,
                                      AudioObjectID& device) override;
    AudioStatus destroyAggregateDevice(AudioObjectID device) override;
    AudioStatus createIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                               AudioDeviceIOProcID& id) override;
    AudioStatus destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID id) override;
    AudioStatus startDevice(AudioObjectID device, AudioDeviceIOProcID id) override;
    AudioStatus stopDevice(AudioObjectID device, AudioDeviceIOProcID id) override;

    // --- running
    double sampleRate() const;
    // The most frames a cycle has (every cycle's, unless frame counts vary).
    std::uint32_t framesPerCycle() const;
    std::uint64_t cycleCount() const;
    // Runs cycles now, on this thread (their IO procedures too). Not allowed in real time.
    void advance(std::uint64_t cycles = 1);
    // Runs whole cycles until at least the given number of seconds of sound has passed.
    void advanceSeconds(double seconds);
    // Runs cycles on an IO thread, one per buffer period, until stopRealtime().
    void startRealtime();
    void stopRealtime();
    bool isRealtime() const;
    // Runs the listener calls waiting in the main queue (those that arrive meanwhile too) and
    // returns how many ran. Call it on the thread that stands for the main thread.
    std::size_t drainMainQueue();
    std::size_t pendingMainQueue() const;

    // --- the world: looking up and changing it (changes fire the listeners a real system would)
    AudioObjectID addDevice(const AudioDeviceSpec& described);
    // The device disappears: its listeners of "livn" fire, it leaves the device list, reads of it
    // fail with '!obj', and a default output moves to the first remaining output device.
    // Aggregate devices built on it stop running; their IO procedures then fail to stop with '!dev'.
    void unplugDevice(AudioObjectID device);
    AudioObjectID addProcess(const AudioProcessSpec& described);
    // The process ends: it stops playing and reads of it fail with '!obj'. It leaves the process
    // list unless stillListed, which leaves it listed (the moment before the list catches up).
    void exitProcess(AudioObjectID process, bool stillListed = false);
    void setDefaultOutput(AudioObjectID device);
    void setNominalSampleRate(AudioObjectID device, double rate);
    // A stream of a hardware device changes format: an aggregate device built on that device
    // takes the new sample format and channel count (at most its channels) on its stream onto it.
    void setStreamFormat(AudioObjectID stream, const AudioStreamDescription& format);
    // The layout of the device's streams (hardware or aggregate); their formats change with it.
    void setDeviceLayout(AudioObjectID device, BufferLayout layout);
    void setProcessSound(AudioObjectID process, const SoundSpec& sound);
    // The devices a process plays to; empty: it follows the default output.
    void setProcessOutputDevices(AudioObjectID process, const std::vector<AudioObjectID>& devices);
    // Overrides the running-output flag that the process's sound pattern gives; none: no override.
    void setProcessRunningOutput(AudioObjectID process, std::optional<bool> running);
    // The audio server stops: every device (hardware and aggregate) goes as an unplugged one
    // does, every process but this program's leaves the list, there is no default output, and
    // the server state reads stopped. Changes fire the listeners.
    void stopServer();
    // The server is back: the devices and processes it had come again as new objects (the
    // same descriptions, volumes and rates), the old default output is the default again, and
    // the state reads answering. Aggregate devices of before stay gone.
    void startServer();
    // The server stops answering (or answers again): the state says so, and the calls that wait
    // for its answer (setting a property, creating an aggregate device, starting a device) fail
    // with 'what' meanwhile.
    void setServerAnswering(bool answering);
    // Another program removes a private aggregate device's node: the device stops running, reads
    // "not alive", and its listeners of "livn" fire.
    void destroyFromOutside(AudioObjectID aggregate);
    // The format of taps created from now on; none: stereo 32-bit float at the tapped rate.
    void setTapFormatOverride(std::optional<AudioStreamDescription> format);

    AudioObjectID defaultOutput() const;
    AudioObjectID deviceWithUID(const std::string& uid) const;
    AudioObjectID processWithPID(std::int32_t pid) const;
    AudioObjectID selfProcess() const;
    std::vector<AudioObjectID> streams(AudioObjectID device, std::uint32_t scope) const;
    // Every process of the machine as described (also those without a process object or that
    // exited), for the process table.
    std::vector<AudioProcessSpec> processTable() const;

    // --- fault injection
    // Makes an operation on matching objects fail with a status, once or always, after letting
    // `skip` matching calls through. Property operations can be narrowed to one selector.
    void failOperation(AudioOperation operation, AudioStatus status, FaultRepeat repeat = FaultRepeat::always,
                       AudioFaultTarget target = AudioFaultTarget::any(), unsigned skip = 0);
    void failProperty(AudioFaultTarget target, std::uint32_t selector, AudioStatus status,
                      FaultRepeat repeat = FaultRepeat::always, unsigned skip = 0,
                      AudioOperation operation = AudioOperation::getPropertyData);
    // Makes a creation (createProcessTap, createAggregateDevice, createIOProcID) fail with a status
    // although it made the object and reported its id, as a real server can.
    void failCreationLeavingObject(AudioOperation operation, AudioStatus status,
                                   FaultRepeat repeat = FaultRepeat::once);
    // Makes reads of a property return at most `bytes` bytes.
    void shortenProperty(AudioFaultTarget target, std::uint32_t selector, std::uint32_t bytes,
                         FaultRepeat repeat = FaultRepeat::always);
    // Makes size queries of a property answer `bytes`, whatever the value's real size.
    void misreportPropertySize(AudioFaultTarget target, std::uint32_t selector, std::uint32_t bytes,
                               FaultRepeat repeat = FaultRepeat::always);
    // Runs the hook on the caller's thread just before the operation does anything.
    void onOperation(AudioOperation operation, std::function<void()> hook,
                     FaultRepeat repeat = FaultRepeat::once);
    void clearFaults();

    // --- probes
    struct PlayedSound {
        std::array<float, 2> peak{};  // largest |sample| of channels 0 and 1
        std::array<float, 2> rms{};
        std::uint64_t frames = 0;
    };
    // What a hardware device played since the last takePlayed (after its volume), and resets.
    PlayedSound takePlayed(AudioObjectID device);
    // Keeps the last `frames` frames a device plays (channels 0 and 1 interleaved); 0 stops.
    void captureOutput(AudioObjectID device, std::uint32_t frames);
    std::vector<float> capturedOutput(AudioObjectID device) const;

    struct IOProcInfo {
        AudioDeviceIOProcID id{};
        AudioObjectID device = kAudioNoObject;
        bool running = false;
        std::uint64_t calls = 0;
        void* clientData = nullptr;
    };
    std::vector<AudioObjectID> liveTaps() const;
    std::vector<AudioObjectID> aggregateDevices() const;
    std::vector<IOProcInfo> ioProcs() const;
    std::uint64_t ioProcCallCount(AudioDeviceIOProcID id) const;
    std::optional<ProcessTapDescription> tapDescription(AudioObjectID tap) const;
    std::optional<AggregateDeviceDescription> aggregateDescription(AudioObjectID device) const;
    // The processes that a tap silences right now (anywhere).
    std::vector<AudioObjectID> mutedProcesses() const;
    struct ListenerInfo {
        AudioObjectID object = kAudioNoObject;
        AudioPropertyAddress address;
    };
    std::vector<ListenerInfo> listeners() const;

    // The inside, shared by the files that implement the simulation (SimulatedWorld.h).
    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace tonlark
