#pragma once

// The inside of SimulatedAudioSystem, shared by the files that implement it:
//  - SimulatedObjects.cpp: the object model and property access;
//  - SimulatedCycle.cpp: the IO cycle, the mixer and the real-time threads;
//  - SimulatedListeners.cpp: listeners and their delivery on the main thread;
//  - SimulatedFaults.cpp: fault injection and hooks;
//  - SimulatedAudioSystem.cpp: the front (the AudioSystem calls, the world's mutators, probes).
// Everything here is guarded by `mutex` unless its comment says otherwise.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioPropertyValue.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/audio/SoundGenerator.h"

namespace tonlark {

namespace simulation {

// dst[i] += src[i], in blocks of 8 that the compiler turns into vector instructions.
void addInto(float* __restrict dst, const float* __restrict src, std::size_t n);

inline bool contains(const std::vector<AudioObjectID>& list, AudioObjectID id) {
    for (AudioObjectID x : list)
        if (x == id) return true;
    return false;
}

// The streams of one direction of a device as the buffers of an IO cycle, sized for the most
// frames a cycle has. `layout` holds the buffers as laid out for this cycle's frame count;
// `working` is what an IO procedure gets (a fresh copy every call, so a procedure that changes
// the records cannot disturb the next one); `sum` adds up the output of several procedures.
struct IOSide {
    struct StreamBuffers {
        AudioObjectID stream = kAudioNoObject;
        std::uint32_t firstBuffer = 0;
        std::uint32_t channels = 0;
        bool interleaved = true;
    };
    std::vector<StreamBuffers> streams;
    std::vector<float> storage, sum;
    std::vector<AudioBuffer> layout;
    std::vector<AudioBuffer> working;

    AudioBufferList list();
    void setFrames(std::uint32_t frames);
    float sample(const StreamBuffers& s, std::uint32_t frame, std::uint32_t channel) const;
    void setSample(const StreamBuffers& s, std::uint32_t frame, std::uint32_t channel, float value);
};

// One device's IO procedures of one cycle, run outside the world's lock.
struct IOJob {
    struct Call {
        AudioDeviceIOProcID id{};
        AudioDeviceIOProc proc = nullptr;
        void* clientData = nullptr;
    };
    AudioObjectID device = kAudioNoObject;
    std::vector<Call> calls;
    IOSide* in = nullptr;
    IOSide* out = nullptr;
    AudioTimeStamp now, inputTime, outputTime;

    void run();
};

// Runs the jobs of a cycle: inline, or each device's on a thread of its own, all at the same
// time; returns when all have finished. Used by one cycle thread at a time.
class IORunner final {
public:
    explicit IORunner(bool deviceThreads);
    ~IORunner();
    IORunner(const IORunner&) = delete;
    IORunner& operator=(const IORunner&) = delete;

    void run(std::vector<IOJob>& jobs);

private:
    struct DeviceThread;
    bool deviceThreads_;
    std::map<AudioObjectID, std::unique_ptr<DeviceThread>> threads_;
};

}  // namespace simulation

struct SimulatedAudioSystem::Impl : std::enable_shared_from_this<SimulatedAudioSystem::Impl> {
    using IOSide = simulation::IOSide;
    using Status = AudioStatus;

    struct Stream {
        AudioObjectID id = kAudioNoObject;
        AudioObjectID owner = kAudioNoObject;
        bool isInput = false;
        AudioStreamDescription format;
        AudioObjectID sourceTap = kAudioNoObject;     // aggregate input fed by a tap (else silence)
        AudioObjectID targetDevice = kAudioNoObject;  // output written into this hardware device
        std::uint32_t targetChannel = 0;              // from this channel of it on
    };
    struct IOProc {
        AudioDeviceIOProcID id{};
        AudioDeviceIOProc proc = nullptr;
        void* clientData = nullptr;
        bool running = false;
        std::uint64_t calls = 0;
    };
    struct Device {
        AudioObjectID id = kAudioNoObject;
        std::string uid, name;
        double rate = 48000;
        bool alive = true;
        bool isAggregate = false;
        BufferLayout layout = BufferLayout::interleaved;
        std::vector<AudioObjectID> outputStreams, inputStreams;
        std::vector<AudioVolumeSpec> volumes;
        std::vector<IOProc> ioProcs;
        IOSide in, out;
        // Its IO procedures run right now, outside the lock: the buffers stay as they are and
        // the procedures stay registered until they have finished.
        bool inFlight = false;
        // aggregate devices
        AggregateDeviceDescription description;
        std::vector<AudioObjectID> taps;
        std::vector<AudioObjectID> subDevices;
        // hardware devices: what they play this cycle, and what this program wrote into them
        std::uint32_t channels = 0;
        AudioDeviceSpec described;
        std::vector<float> mix, ownOutput, ownPrevious;
        // probes
        std::array<float, 2> peak{};
        std::array<double, 2> sumSquares{};
        std::uint64_t frames = 0;
        std::vector<float> capture;
        std::size_t captureAt = 0;
        bool captureFull = false;

        bool running() const;
    };
    struct Process {
        AudioObjectID id = kAudioNoObject;
        AudioProcessSpec described;
        bool followsDefault = true;
        std::vector<AudioObjectID> devices;
        bool exited = false;
        bool listed = true;
        std::optional<bool> runningOverride;
        std::unique_ptr<SoundGenerator> generator;
        std::vector<float> block;
        bool active = false;
        bool mutedEverywhere = false;
        std::vector<AudioObjectID> mutedOn;
    };
    struct Tap {
        AudioObjectID id = kAudioNoObject;
        ProcessTapDescription description;
        AudioStreamDescription format;
        AudioObjectID device = kAudioNoObject;  // the tapped device of an exclusive tap
        std::vector<float> buffer;              // interleaved stereo
    };
    struct Listener {
        AudioObjectID object = kAudioNoObject;
        AudioPropertyAddress address;
        AudioPropertyListenerBlock block;
    };
    // A change on its way to a listener: once queued it is delivered, even when the listener is
    // removed meanwhile (as a real server does not recall what it has handed over).
    struct Notification {
        AudioPropertyListenerBlock block;
        AudioObjectID object = kAudioNoObject;
        AudioPropertyAddress address;
    };
    struct Fault {
        AudioOperation operation{};
        AudioFaultTarget target;
        std::optional<std::uint32_t> selector;
        AudioStatus status = 0;
        std::optional<std::uint32_t> shortenTo;
        bool once = false;
        unsigned skip = 0;
        bool leavesObject = false;  // a creation that fails after making its object
    };
    struct Hook {
        AudioOperation operation{};
        std::function<void()> hook;
        bool once = true;
    };
    struct Mute {
        bool everywhere = false;
        std::vector<AudioObjectID> on;  // the devices it is silenced on
    };
    using Value = AudioPropertyValue;
    enum class Kind { none, system, device, stream, process, tap };

    mutable std::mutex mutex;
    double rate = 48000;
    std::uint32_t capacity = 512;  // the most frames a cycle has: every buffer's size
    std::uint32_t frames = 512;    // the frames of the cycle running now
    AudioCycleSpec cycleSpec;
    std::minstd_rand random{1};
    BufferLayout aggregateLayout = BufferLayout::interleaved;
    std::uint64_t cycle = 0;
    std::uint64_t sampleTime = 0;  // frames since the world's start
    AudioObjectID nextID = 40;
    std::uint32_t nextIOProc = 1;
    std::map<AudioObjectID, Device> devices;
    std::vector<AudioObjectID> deviceOrder;  // the device list, in order
    std::map<AudioObjectID, Stream> streams;
    std::map<AudioObjectID, Process> processes;
    std::vector<AudioObjectID> processOrder;
    std::map<AudioObjectID, Tap> taps;
    std::vector<AudioProcessSpec> table;
    AudioObjectID defaultOutput = kAudioNoObject;
    AudioObjectID self = kAudioNoObject;
    std::vector<Listener> listeners;
    std::vector<Notification> pending;
    std::vector<Fault> faults;
    std::vector<Hook> hooks;
    std::optional<AudioStreamDescription> tapFormatOverride;
    AudioServerState serverState = AudioServerState::answering;
    // What a stopped server brings back when it starts again.
    struct StoppedServer {
        std::vector<AudioDeviceSpec> devices;
        std::vector<AudioProcessSpec> processes;
        std::string defaultUID;
    } stoppedServer;
    std::condition_variable ioIdle;  // a device's IO procedures have finished

    mutable std::mutex queueMutex;  // guards the two below
    AudioMainDispatcher dispatcher;
    std::deque<std::function<void()>> mainQueue;

    std::thread ioThread;
    std::atomic<bool> realtime{false};
    std::mutex wakeMutex;
    std::condition_variable wake;

    // ------------------------------------------------------------ objects (SimulatedObjects.cpp)
    Kind kindOf(AudioObjectID id) const;
    // An object that has gone: never made or destroyed, an unplugged device and its streams, a
    // process that exited.
    bool vanished(AudioObjectID id) const;
    Device* device(AudioObjectID id);
    const Device* device(AudioObjectID id) const;
    Process* process(AudioObjectID id);
    const Process* process(AudioObjectID id) const;
    AudioObjectID hardwareWithUID(const std::string& uid) const;
    AudioObjectID makeStream(AudioObjectID owner, bool isInput, const AudioStreamDescription& format);
    void layoutSide(IOSide& side, const std::vector<AudioObjectID>& ids);
    void layoutIO(Device& d);
    // A hardware device's channels follow its output streams' formats.
    void restructure(Device& d);
    AudioObjectID addDevice(const AudioDeviceSpec& described);
    void moveDefault(AudioObjectID id);
    AudioObjectID addProcess(const AudioProcessSpec& described);
    Status createTap(const ProcessTapDescription& description, AudioObjectID& tap);
    Status createAggregate(const AggregateDeviceDescription& description, AudioObjectID& device);
    // Changes a stream's format; what depends on it (an aggregate device built on the stream's
    // device) follows. Waits for IO procedures in flight on the devices it lays out again.
    void changeStreamFormat(std::unique_lock<std::mutex>& lock, AudioObjectID stream,
                            const AudioStreamDescription& format);
    void changeRate(Device& d, double r);
    AudioObjectID aggregateClock(const Device& agg) const;
    bool isTapped(const Tap& t) const;
    std::vector<AudioObjectID> ownDevices() const;
    bool processRunningOutput(const Process& p) const;
    Status read(AudioObjectID object, const AudioPropertyAddress& a, Value& v) const;
    Status settable(AudioObjectID object, const AudioPropertyAddress& a, bool& out) const;
    Status write(AudioObjectID object, const AudioPropertyAddress& a, std::uint32_t size, const void* data);
    // Waits (releasing the lock) until the device's IO procedures are not running.
    void waitIOIdle(std::unique_lock<std::mutex>& lock, AudioObjectID device);

    // ------------------------------------------------------------ the cycle (SimulatedCycle.cpp)
    struct Choices {
        bool varyingFrames = false, missedCycles = false, distinctTimestamps = false, deviceThreads = false;
    };
    Choices choices(bool inRealtime) const;
    // Which processes the taps silence right now, and where.
    std::map<AudioObjectID, Mute> muteState() const;
    void computeMutes();
    bool isMuting(const Tap& t) const;
    AudioObjectID silencedOn(const Tap& t, const Process& p) const;
    void fillTap(Tap& t);
    void feed(IOSide& side, const IOSide::StreamBuffers& s, const float* stereo);
    void drain(const IOSide& side, const IOSide::StreamBuffers& s);
    void play(Device& d);
    // One cycle: the world renders under the lock, the IO procedures run outside it on the
    // runner, and the hardware plays under the lock again.
    void runCycle(simulation::IORunner& runner, const Choices& choices);
    void runRealtime();

    // ------------------------------------------------------------ listeners (SimulatedListeners.cpp)
    void notify(AudioObjectID object, AudioPropertyAddress address);
    void notify(AudioObjectID object, std::uint32_t selector) { notify(object, AudioPropertyAddress{selector}); }
    Status addListener(AudioObjectID object, const AudioPropertyAddress& address,
                       const AudioPropertyListenerBlock& block);
    Status removeListener(AudioObjectID object, const AudioPropertyAddress& address,
                          const AudioPropertyListenerBlock& block);
    // Hands the queued notifications to the main thread. Not under the lock.
    void flush();
    void post(std::function<void()> work);

    // ------------------------------------------------------------ faults (SimulatedFaults.cpp)
    bool matches(const AudioFaultTarget& target, AudioObjectID id) const;
    // The first matching fault, consumed as its repeat says. Shortening faults are not failures;
    // faults that leave their object behind answer only when asked for with leavesObject.
    std::optional<AudioStatus> fault(AudioOperation op, AudioObjectID object, std::uint32_t selector = 0,
                                     bool leavesObject = false);
    // The size a shortening fault sets for a read (getPropertyData) or a size query.
    std::optional<std::uint32_t> shortening(AudioObjectID object, std::uint32_t selector,
                                            AudioOperation op = AudioOperation::getPropertyData);
    // Runs the hooks of an operation. Not under the lock.
    void runHooks(AudioOperation op);
};

}  // namespace tonlark
