#include "platform/audio/SimulatedAudioSystem.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/audio/SoundGenerator.h"

namespace tonlark {

namespace {

using Status = AudioStatus;
namespace Code = AudioStatusCode;
namespace Sel = AudioSelector;

// dst[i] += src[i], in blocks of 8 that the compiler turns into vector instructions.
void addInto(float* __restrict dst, const float* __restrict src, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k) dst[i + k] += src[i + k];
    for (; i < n; ++i) dst[i] += src[i];
}

bool contains(const std::vector<AudioObjectID>& list, AudioObjectID id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The streams of one direction of a device as the buffers of an IO cycle. `layout` holds the
// buffers as laid out; `working` is what an IO procedure gets (a fresh copy every call, so a
// procedure that changes the records cannot disturb the next one).
struct IOSide {
    struct StreamBuffers {
        AudioObjectID stream = kAudioNoObject;
        std::uint32_t firstBuffer = 0;
        std::uint32_t channels = 0;
        bool interleaved = true;
    };
    std::vector<StreamBuffers> streams;
    std::vector<float> storage;
    std::vector<AudioBuffer> layout;
    std::vector<AudioBuffer> working;

    AudioBufferList list() {
        std::copy(layout.begin(), layout.end(), working.begin());
        return AudioBufferList{static_cast<std::uint32_t>(working.size()),
                               working.empty() ? nullptr : working.data()};
    }
    float sample(const StreamBuffers& s, std::uint32_t frame, std::uint32_t channel) const {
        const float* d =
            static_cast<const float*>(layout[s.firstBuffer + (s.interleaved ? 0 : channel)].data);
        return s.interleaved ? d[frame * s.channels + channel] : d[frame];
    }
    void setSample(const StreamBuffers& s, std::uint32_t frame, std::uint32_t channel, float value) {
        float* d = static_cast<float*>(layout[s.firstBuffer + (s.interleaved ? 0 : channel)].data);
        (s.interleaved ? d[frame * s.channels + channel] : d[frame]) = value;
    }
};

}  // namespace

struct SimulatedAudioSystem::Impl : std::enable_shared_from_this<SimulatedAudioSystem::Impl> {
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
        // aggregate devices
        AggregateDeviceDescription description;
        std::vector<AudioObjectID> taps;
        std::vector<AudioObjectID> subDevices;
        // hardware devices: what they play this cycle, and what this program wrote into them
        std::uint32_t channels = 0;
        std::vector<float> mix, ownOutput, ownPrevious;
        // probes
        std::array<float, 2> peak{};
        std::array<double, 2> sumSquares{};
        std::uint64_t frames = 0;
        std::vector<float> capture;
        std::size_t captureAt = 0;
        bool captureFull = false;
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
        std::uint64_t token = 0;
        AudioObjectID object = kAudioNoObject;
        AudioPropertyAddress address;
        AudioPropertyListenerBlock block;
    };
    struct Notification {
        std::uint64_t token = 0;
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
    enum class Kind { none, system, device, stream, process, tap };

    mutable std::mutex mutex;
    double rate = 48000;
    std::uint32_t frames = 512;
    BufferLayout aggregateLayout = BufferLayout::interleaved;
    std::uint64_t cycle = 0;
    AudioObjectID nextID = 40;
    std::uint32_t nextIOProc = 1;
    std::uint64_t nextToken = 1;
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

    mutable std::mutex queueMutex;
    AudioMainDispatcher dispatcher;
    std::deque<std::function<void()>> mainQueue;

    std::thread ioThread;
    std::atomic<bool> realtime{false};
    std::mutex wakeMutex;
    std::condition_variable wake;

    // ------------------------------------------------------------------ objects

    Kind kindOf(AudioObjectID id) const {
        if (id == kAudioSystemObject) return Kind::system;
        if (devices.count(id)) return Kind::device;
        if (streams.count(id)) return Kind::stream;
        if (processes.count(id)) return Kind::process;
        if (taps.count(id)) return Kind::tap;
        return Kind::none;
    }

    bool matches(const AudioFaultTarget& target, AudioObjectID id) const {
        using K = AudioFaultTarget::Kind;
        switch (target.kind) {
            case K::anyObject:
                return true;
            case K::object:
                return target.object == id;
            case K::anyHardwareDevice: {
                auto it = devices.find(id);
                return it != devices.end() && !it->second.isAggregate;
            }
            case K::anyAggregateDevice: {
                auto it = devices.find(id);
                return it != devices.end() && it->second.isAggregate;
            }
            case K::anyTap:
                return taps.count(id) > 0;
            case K::anyProcess:
                return processes.count(id) > 0;
            case K::anyStream:
                return streams.count(id) > 0;
        }
        return false;
    }

    // The first matching fault, consumed as its repeat says. Shortening faults are not failures.
    std::optional<AudioStatus> fault(AudioOperation op, AudioObjectID object, std::uint32_t selector = 0,
                                     bool leavesObject = false) {
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (it->operation != op || it->shortenTo || !matches(it->target, object)) continue;
            if (it->leavesObject != leavesObject) continue;
            if (it->selector && *it->selector != selector) continue;
            if (it->skip > 0) {
                --it->skip;
                continue;
            }
            const AudioStatus status = it->status;
            if (it->once) faults.erase(it);
            return status;
        }
        return std::nullopt;
    }

    // The size a shortening fault sets for a read (getPropertyData) or a size query.
    std::optional<std::uint32_t> shortening(AudioObjectID object, std::uint32_t selector,
                                            AudioOperation op = AudioOperation::getPropertyData) {
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (!it->shortenTo || it->operation != op || !matches(it->target, object) ||
                (it->selector && *it->selector != selector))
                continue;
            const std::uint32_t bytes = *it->shortenTo;
            if (it->once) faults.erase(it);
            return bytes;
        }
        return std::nullopt;
    }

    void notify(AudioObjectID object, AudioPropertyAddress address) {
        for (const auto& l : listeners) {
            if (l.object != object || l.address.selector != address.selector) continue;
            if (l.address.scope != address.scope || l.address.element != address.element) continue;
            pending.push_back({l.token, object, address});
        }
    }
    void notify(AudioObjectID object, std::uint32_t selector) {
        notify(object, AudioPropertyAddress{selector});
    }

    Device* device(AudioObjectID id) {
        auto it = devices.find(id);
        return it == devices.end() ? nullptr : &it->second;
    }
    const Device* device(AudioObjectID id) const {
        auto it = devices.find(id);
        return it == devices.end() ? nullptr : &it->second;
    }
    Process* process(AudioObjectID id) {
        auto it = processes.find(id);
        return it == processes.end() ? nullptr : &it->second;
    }
    const Process* process(AudioObjectID id) const {
        auto it = processes.find(id);
        return it == processes.end() ? nullptr : &it->second;
    }

    AudioObjectID hardwareWithUID(const std::string& uid) const {
        for (const auto& [id, d] : devices)
            if (!d.isAggregate && d.alive && d.uid == uid) return id;
        return kAudioNoObject;
    }

    // ------------------------------------------------------------------ building

    AudioObjectID makeStream(AudioObjectID owner, bool isInput, const AudioStreamDescription& format) {
        const AudioObjectID id = nextID++;
        Stream s;
        s.id = id;
        s.owner = owner;
        s.isInput = isInput;
        s.format = format;
        streams.emplace(id, s);
        return id;
    }

    // Lays out the IO buffers of one direction of a device from its streams' formats.
    void layoutSide(IOSide& side, const std::vector<AudioObjectID>& ids) {
        side.streams.clear();
        std::size_t floats = 0;
        std::uint32_t buffers = 0;
        for (AudioObjectID sid : ids) {
            const auto& f = streams.at(sid).format;
            const bool interleaved = (f.formatFlags & AudioFormat::flagNonInterleaved) == 0;
            const std::uint32_t count = f.channelsPerFrame == 0 ? 0 : (interleaved ? 1 : f.channelsPerFrame);
            side.streams.push_back({sid, buffers, f.channelsPerFrame, interleaved});
            buffers += count;
            floats += std::size_t(frames) * f.channelsPerFrame;
        }
        side.storage.assign(floats, 0.0f);
        side.layout.assign(buffers, AudioBuffer{});
        side.working.assign(buffers, AudioBuffer{});
        std::size_t at = 0;
        for (const auto& s : side.streams) {
            const std::uint32_t count = s.channels == 0 ? 0 : (s.interleaved ? 1 : s.channels);
            const std::uint32_t perBuffer = s.interleaved ? s.channels : 1;
            for (std::uint32_t b = 0; b < count; ++b) {
                AudioBuffer& buffer = side.layout[s.firstBuffer + b];
                buffer.numberChannels = perBuffer;
                buffer.dataByteSize = static_cast<std::uint32_t>(sizeof(float) * frames * perBuffer);
                buffer.data = side.storage.data() + at;
                at += std::size_t(frames) * perBuffer;
            }
        }
    }

    void layoutIO(Device& d) {
        layoutSide(d.in, d.inputStreams);
        layoutSide(d.out, d.outputStreams);
    }

    AudioObjectID addDevice(const AudioDeviceSpec& described) {
        const AudioObjectID id = nextID++;
        Device d;
        d.id = id;
        d.uid = described.uid.empty() ? "sim-device-" + std::to_string(id) : described.uid;
        d.name = described.name;
        d.rate = described.sampleRate > 0 ? described.sampleRate : rate;
        d.volumes = described.volumes;
        std::uint32_t channel = 0;
        for (const auto& s : described.outputStreams) {
            const AudioObjectID sid = makeStream(
                id, false,
                AudioStreamDescription::float32(d.rate, s.channels, s.layout == BufferLayout::interleaved));
            streams[sid].targetDevice = id;
            streams[sid].targetChannel = channel;
            channel += s.channels;
            d.outputStreams.push_back(sid);
            if (!described.outputStreams.empty()) d.layout = described.outputStreams.front().layout;
        }
        for (const auto& s : described.inputStreams)
            d.inputStreams.push_back(makeStream(
                id, true,
                AudioStreamDescription::float32(d.rate, s.channels, s.layout == BufferLayout::interleaved)));
        d.channels = channel;
        d.mix.assign(std::size_t(frames) * channel, 0.0f);
        d.ownOutput.assign(std::size_t(frames) * channel, 0.0f);
        d.ownPrevious.assign(std::size_t(frames) * channel, 0.0f);
        auto& placed = devices.emplace(id, std::move(d)).first->second;
        layoutIO(placed);
        deviceOrder.push_back(id);
        if ((described.isDefault || defaultOutput == kAudioNoObject) && channel > 0) moveDefault(id);
        notify(kAudioSystemObject, Sel::devices);
        return id;
    }

    void moveDefault(AudioObjectID id) {
        if (defaultOutput == id) return;
        defaultOutput = id;
        for (auto& [pid, p] : processes)
            if (p.followsDefault && !p.described.isSelf)
                p.devices =
                    id == kAudioNoObject ? std::vector<AudioObjectID>{} : std::vector<AudioObjectID>{id};
        notify(kAudioSystemObject, Sel::defaultOutputDevice);
    }

    AudioObjectID addProcess(const AudioProcessSpec& described) {
        table.push_back(described);
        if (!described.hasAudioObject) return kAudioNoObject;
        const AudioObjectID id = nextID++;
        Process p;
        p.id = id;
        p.described = described;
        p.block.assign(std::size_t(frames) * 2, 0.0f);
        p.generator = std::make_unique<SoundGenerator>(described.sound, rate, frames);
        for (const auto& uid : described.outputDeviceUIDs)
            if (AudioObjectID d = hardwareWithUID(uid)) p.devices.push_back(d);
        p.followsDefault = described.outputDeviceUIDs.empty();
        if (p.followsDefault && defaultOutput != kAudioNoObject && !described.isSelf) p.devices = {defaultOutput};
        if (described.isSelf) self = id;
        processes.emplace(id, std::move(p));
        processOrder.push_back(id);
        notify(kAudioSystemObject, Sel::processObjectList);
        return id;
    }

    // ------------------------------------------------------------------ properties

    struct Value {
        enum class Type { ids, u32, f64, f32, format, string } type = Type::u32;
        std::vector<AudioObjectID> ids;
        std::uint32_t u32 = 0;
        double f64 = 0;
        float f32 = 0;
        AudioStreamDescription format;
        std::optional<std::string> string;

        std::uint32_t size() const {
            switch (type) {
                case Type::ids:
                    return static_cast<std::uint32_t>(ids.size() * sizeof(AudioObjectID));
                case Type::u32:
                    return 4;
                case Type::f64:
                    return 8;
                case Type::f32:
                    return 4;
                case Type::format:
                    return sizeof(AudioStreamDescription);
                case Type::string:
                    return sizeof(AudioStringRef);
            }
            return 0;
        }
        static Value list(std::vector<AudioObjectID> v) {
            Value x;
            x.type = Type::ids;
            x.ids = std::move(v);
            return x;
        }
        static Value u(std::uint32_t v) {
            Value x;
            x.u32 = v;
            return x;
        }
        static Value f(double v) {
            Value x;
            x.type = Type::f64;
            x.f64 = v;
            return x;
        }
        static Value str(std::optional<std::string> v) {
            Value x;
            x.type = Type::string;
            x.string = std::move(v);
            return x;
        }
        static Value fmt(const AudioStreamDescription& v) {
            Value x;
            x.type = Type::format;
            x.format = v;
            return x;
        }
    };

    bool isTapped(const Tap& t) const {
        for (const auto& [id, d] : devices) {
            if (!d.isAggregate || !d.alive || !contains(d.taps, t.id)) continue;
            for (const auto& io : d.ioProcs)
                if (io.running) return true;
        }
        return false;
    }

    std::vector<AudioObjectID> ownDevices() const {
        std::vector<AudioObjectID> out;
        for (const auto& [id, d] : devices) {
            if (!d.alive) continue;
            const bool running =
                std::any_of(d.ioProcs.begin(), d.ioProcs.end(), [](auto& io) { return io.running; });
            if (!running) continue;
            for (AudioObjectID sid : d.outputStreams) {
                const AudioObjectID target = streams.at(sid).targetDevice;
                if (target != kAudioNoObject && !contains(out, target)) out.push_back(target);
            }
        }
        return out;
    }

    bool processRunningOutput(const Process& p) const {
        if (p.runningOverride) return *p.runningOverride;
        if (p.described.isSelf) return !ownDevices().empty();
        return p.generator->isOn(cycle * frames) && !p.devices.empty();
    }

    Status read(AudioObjectID object, const AudioPropertyAddress& a, Value& v) const {
        const std::uint32_t s = a.selector;
        switch (kindOf(object)) {
            case Kind::none:
                return Code::badObject;
            case Kind::system:
                if (s == Sel::processObjectList) {
                    std::vector<AudioObjectID> ids;
                    for (AudioObjectID id : processOrder)
                        if (processes.at(id).listed) ids.push_back(id);
                    v = Value::list(std::move(ids));
                    return Code::ok;
                }
                if (s == Sel::devices) {
                    v = Value::list(deviceOrder);
                    return Code::ok;
                }
                if (s == Sel::defaultOutputDevice) {
                    v = Value::u(defaultOutput);
                    return Code::ok;
                }
                return Code::unknownProperty;
            case Kind::device: {
                const Device& d = devices.at(object);
                if (!d.alive && !d.isAggregate) return Code::badObject;
                if (s == Sel::name)
                    v = Value::str(d.name);
                else if (s == Sel::deviceUID)
                    v = Value::str(d.uid);
                else if (s == Sel::nominalSampleRate)
                    v = Value::f(d.rate);
                else if (s == Sel::isAlive)
                    v = Value::u(d.alive ? 1 : 0);
                else if (s == Sel::isRunning)
                    v = Value::u(
                        std::any_of(d.ioProcs.begin(), d.ioProcs.end(), [](auto& io) { return io.running; }));
                else if (s == Sel::streams) {
                    std::vector<AudioObjectID> ids;
                    if (a.scope != AudioScope::output) ids = d.inputStreams;
                    if (a.scope != AudioScope::input)
                        ids.insert(ids.end(), d.outputStreams.begin(), d.outputStreams.end());
                    v = Value::list(std::move(ids));
                } else if (s == Sel::volumeScalar && a.scope == AudioScope::output) {
                    auto it = std::find_if(d.volumes.begin(), d.volumes.end(),
                                           [&](auto& vol) { return vol.element == a.element; });
                    if (it == d.volumes.end() || d.isAggregate) return Code::unknownProperty;
                    v = Value{};
                    v.type = Value::Type::f32;
                    v.f32 = it->value;
                } else
                    return Code::unknownProperty;
                return Code::ok;
            }
            case Kind::stream: {
                const Stream& st = streams.at(object);
                const Device* owner = device(st.owner);
                if (owner && !owner->alive && !owner->isAggregate) return Code::badObject;
                if (s == Sel::virtualFormat) {
                    v = Value::fmt(st.format);
                    return Code::ok;
                }
                return Code::unknownProperty;
            }
            case Kind::process: {
                const Process& p = processes.at(object);
                if (p.exited) return Code::badObject;
                if (s == Sel::processPID)
                    v = Value::u(static_cast<std::uint32_t>(p.described.pid));
                else if (s == Sel::processIsRunningOutput)
                    v = Value::u(processRunningOutput(p) ? 1 : 0);
                else if (s == Sel::processBundleID) {
                    if (p.described.bundleIDReadFails) return Code::unknownProperty;
                    v = Value::str(p.described.bundleID);
                } else if (s == Sel::processDevices) {
                    if (a.scope == AudioScope::input)
                        v = Value::list({});
                    else
                        v = Value::list(p.described.isSelf ? ownDevices() : p.devices);
                } else
                    return Code::unknownProperty;
                return Code::ok;
            }
            case Kind::tap: {
                const Tap& t = taps.at(object);
                if (s == Sel::tapFormat)
                    v = Value::fmt(t.format);
                else if (s == Sel::tapUID)
                    v = Value::str(t.description.uuid);
                else if (s == Sel::name)
                    v = Value::str(t.description.name);
                else
                    return Code::unknownProperty;
                return Code::ok;
            }
        }
        return Code::unknownProperty;
    }

    Status settable(AudioObjectID object, const AudioPropertyAddress& a, bool& out) const {
        Value v;
        if (const Status st = read(object, a, v)) return st;
        out = false;
        if (object == kAudioSystemObject)
            out = a.selector == Sel::defaultOutputDevice;
        else if (const Device* d = device(object); d && !d->isAggregate) {
            if (a.selector == Sel::nominalSampleRate) out = true;
            if (a.selector == Sel::volumeScalar)
                for (const auto& vol : d->volumes)
                    if (vol.element == a.element) out = vol.settable;
        }
        return Code::ok;
    }

    Status write(AudioObjectID object, const AudioPropertyAddress& a, std::uint32_t size, const void* data) {
        bool can = false;
        if (const Status st = settable(object, a, can)) return st;
        if (!can) return Code::illegalOperation;
        if (data == nullptr) return Code::illegalOperation;
        if (object == kAudioSystemObject) {
            if (size != 4) return Code::badPropertySize;
            AudioObjectID id = 0;
            std::memcpy(&id, data, 4);
            const Device* d = device(id);
            if (!d || !d->alive || d->channels == 0 || d->isAggregate) return Code::illegalOperation;
            moveDefault(id);
            return Code::ok;
        }
        Device& d = devices.at(object);
        if (a.selector == Sel::nominalSampleRate) {
            if (size != 8) return Code::badPropertySize;
            double r = 0;
            std::memcpy(&r, data, 8);
            if (!std::isfinite(r) || r < 8000 || r > 384000) return Code::illegalOperation;
            changeRate(d, r);
            return Code::ok;
        }
        if (size != 4) return Code::badPropertySize;
        float value = 0;
        std::memcpy(&value, data, 4);
        if (!std::isfinite(value)) return Code::illegalOperation;
        for (auto& vol : d.volumes)
            if (vol.element == a.element) vol.value = std::clamp(value, 0.0f, 1.0f);
        notify(object, a);
        return Code::ok;
    }

    void changeRate(Device& d, double r) {
        if (d.rate == r) return;
        d.rate = r;
        notify(d.id, Sel::nominalSampleRate);
        auto restamp = [&](const std::vector<AudioObjectID>& ids, double newRate) {
            for (AudioObjectID sid : ids) {
                streams.at(sid).format.sampleRate = newRate;
                notify(sid, Sel::virtualFormat);
            }
        };
        restamp(d.outputStreams, r);
        restamp(d.inputStreams, r);
        for (auto& [id, agg] : devices) {
            if (!agg.isAggregate || aggregateClock(agg) != d.id || agg.rate == r) continue;
            agg.rate = r;
            notify(id, Sel::nominalSampleRate);
            restamp(agg.outputStreams, r);
            restamp(agg.inputStreams, r);
        }
        for (auto& [id, t] : taps) {
            if (t.device != d.id || t.format.sampleRate == r) continue;
            t.format.sampleRate = r;
            notify(id, Sel::tapFormat);
        }
    }

    // The hardware device that clocks an aggregate device, or none.
    AudioObjectID aggregateClock(const Device& agg) const {
        if (agg.description.master)
            if (AudioObjectID m = hardwareWithUID(*agg.description.master)) return m;
        return agg.subDevices.empty() ? kAudioNoObject : agg.subDevices.front();
    }

    // ------------------------------------------------------------------ the cycle

    bool mutedOn(const Process& p, AudioObjectID d) const {
        return p.mutedEverywhere || contains(p.mutedOn, d);
    }

    bool isMuting(const Tap& t) const {
        const auto behaviour = t.description.muteBehavior;
        return behaviour == TapMuteBehavior::muted ||
               (behaviour == TapMuteBehavior::mutedWhenTapped && isTapped(t));
    }
    // The device on which a muting tap silences a process: none when it does not cover it, the
    // tapped device for a tap of a device's stream, kAudioSystemObject for everywhere.
    AudioObjectID silencedOn(const Tap& t, const Process& p) const {
        if (!t.description.isExclusive)
            return contains(t.description.processes, p.id) ? kAudioSystemObject : 0;
        if (t.device == kAudioNoObject || contains(t.description.processes, p.id)) return kAudioNoObject;
        return p.described.isSelf || contains(p.devices, t.device) ? t.device : kAudioNoObject;
    }

    void computeMutes() {
        for (auto& [id, p] : processes) {
            p.mutedEverywhere = false;
            p.mutedOn.clear();
        }
        for (const auto& [tid, t] : taps) {
            if (!isMuting(t)) continue;
            for (auto& [pid, p] : processes) {
                const AudioObjectID on = silencedOn(t, p);
                if (on == kAudioSystemObject)
                    p.mutedEverywhere = true;
                else if (on != kAudioNoObject && !contains(p.mutedOn, on))
                    p.mutedOn.push_back(on);
            }
        }
    }

    // Sums stereo blocks into `dst`: the first one is copied, later ones are added.
    struct StereoSum {
        float* dst;
        std::uint32_t frames;
        bool empty = true;
        void add(const float* src) {
            if (empty)
                std::memcpy(dst, src, sizeof(float) * 2 * frames);
            else
                addInto(dst, src, std::size_t(2) * frames);
            empty = false;
        }
        // Channels 0 and 1 of a device buffer with `c` channels (a mono device on both).
        void addDevice(const float* src, std::uint32_t c) {
            if (c == 2) return add(src);
            if (c == 0) return;
            if (empty) std::memset(dst, 0, sizeof(float) * 2 * frames);
            for (std::uint32_t f = 0; f < frames; ++f) {
                dst[2 * f] += src[f * c];
                dst[2 * f + 1] += src[f * c + (c > 1 ? 1 : 0)];
            }
            empty = false;
        }
        void finish() {
            if (empty) std::memset(dst, 0, sizeof(float) * 2 * frames);
        }
    };

    void fillTap(Tap& t) {
        StereoSum sum{t.buffer.data(), frames};
        const auto& desc = t.description;
        if (!desc.isExclusive) {
            for (AudioObjectID pid : desc.processes) {
                const Process* p = process(pid);
                if (!p) continue;
                if (p->described.isSelf) {
                    for (const auto& [did, d] : devices)
                        if (!d.isAggregate && d.alive) sum.addDevice(d.ownPrevious.data(), d.channels);
                } else if (p->active) {
                    sum.add(p->block.data());
                }
            }
        } else if (const Device* d = device(t.device); d && d->alive) {
            for (const auto& [pid, p] : processes) {
                if (contains(desc.processes, pid)) continue;
                if (p.described.isSelf)
                    sum.addDevice(d->ownPrevious.data(), d->channels);
                else if (p.active && contains(p.devices, t.device))
                    sum.add(p.block.data());
            }
        }
        sum.finish();
        if (desc.isMono)
            for (std::uint32_t f = 0; f < frames; ++f)
                t.buffer[2 * f] = t.buffer[2 * f + 1] = 0.5f * (t.buffer[2 * f] + t.buffer[2 * f + 1]);
    }

    // Puts a tap's stereo block into one input stream's buffers.
    void feed(IOSide& side, const IOSide::StreamBuffers& s, const float* stereo) {
        if (s.channels == 0) return;
        if (s.interleaved && s.channels == 2) {
            std::memcpy(side.layout[s.firstBuffer].data, stereo, sizeof(float) * 2 * frames);
        } else if (!s.interleaved) {
            for (std::uint32_t c = 0; c < s.channels; ++c) {
                float* d = static_cast<float*>(side.layout[s.firstBuffer + c].data);
                if (c < 2)
                    for (std::uint32_t f = 0; f < frames; ++f) d[f] = stereo[2 * f + c];
                else
                    std::memset(d, 0, sizeof(float) * frames);
            }
        } else {
            for (std::uint32_t f = 0; f < frames; ++f)
                for (std::uint32_t c = 0; c < s.channels; ++c)
                    side.setSample(s, f, c, c < 2 ? stereo[2 * f + c] : 0.0f);
        }
    }

    // Adds one output stream's buffers into the device it writes to.
    void drain(const IOSide& side, const IOSide::StreamBuffers& s) {
        const Stream& st = streams.at(s.stream);
        Device* target = device(st.targetDevice);
        if (!target || !target->alive || s.channels == 0) return;
        const std::uint32_t tc = target->channels;
        float* dst = target->ownOutput.data();
        auto clean = [](float v) { return std::isfinite(v) ? v : 0.0f; };
        if (s.interleaved && s.channels == tc && st.targetChannel == 0) {
            const float* src = static_cast<const float*>(side.layout[s.firstBuffer].data);
            for (std::uint32_t i = 0; i < frames * tc; ++i) dst[i] += clean(src[i]);
            return;
        }
        for (std::uint32_t c = 0; c < s.channels && st.targetChannel + c < tc; ++c) {
            const std::uint32_t to = st.targetChannel + c;
            if (!s.interleaved) {
                const float* src = static_cast<const float*>(side.layout[s.firstBuffer + c].data);
                for (std::uint32_t f = 0; f < frames; ++f) dst[f * tc + to] += clean(src[f]);
            } else {
                for (std::uint32_t f = 0; f < frames; ++f) dst[f * tc + to] += clean(side.sample(s, f, c));
            }
        }
    }

    void runIO(Device& d, std::uint64_t hostTime) {
        if (!d.alive || d.ioProcs.empty()) return;
        bool any = false;
        for (const auto& io : d.ioProcs) any = any || io.running;
        if (!any) return;
        // input: the taps' sound; streams without a source (microphones) are silent
        for (const auto& s : d.in.streams) {
            auto it = taps.find(streams.at(s.stream).sourceTap);
            if (it != taps.end()) {
                feed(d.in, s, it->second.buffer.data());
            } else {
                const std::uint32_t count = s.interleaved ? (s.channels ? 1 : 0) : s.channels;
                for (std::uint32_t b = 0; b < count; ++b)
                    std::memset(d.in.layout[s.firstBuffer + b].data, 0,
                                d.in.layout[s.firstBuffer + b].dataByteSize);
            }
        }
        AudioTimeStamp now{static_cast<double>(cycle * frames), hostTime};
        for (auto& io : d.ioProcs) {
            if (!io.running) continue;
            if (!d.out.storage.empty())
                std::memset(d.out.storage.data(), 0, sizeof(float) * d.out.storage.size());
            const AudioBufferList input = d.in.list();
            AudioBufferList output = d.out.list();
            io.proc(d.id, &now, &input, &now, &output, &now, io.clientData);
            ++io.calls;
            for (const auto& s : d.out.streams) drain(d.out, s);
        }
    }

    void play(Device& d) {
        const std::uint32_t c = d.channels;
        if (c == 0) return;
        float* mix = d.mix.data();
        bool empty = true;
        auto add = [&](const float* src) {  // src has the device's channels
            if (empty)
                std::memcpy(mix, src, sizeof(float) * frames * c);
            else
                addInto(mix, src, std::size_t(frames) * c);
            empty = false;
        };
        for (const auto& [pid, p] : processes) {
            if (!p.active || p.described.isSelf || !contains(p.devices, d.id) || mutedOn(p, d.id)) continue;
            const float* b = p.block.data();
            if (c == 2) {
                add(b);
                continue;
            }
            if (empty) std::memset(mix, 0, sizeof(float) * frames * c);
            empty = false;
            if (c == 1)
                for (std::uint32_t f = 0; f < frames; ++f) mix[f] += 0.5f * (b[2 * f] + b[2 * f + 1]);
            else
                for (std::uint32_t f = 0; f < frames; ++f) {
                    mix[f * c] += b[2 * f];
                    mix[f * c + 1] += b[2 * f + 1];
                }
        }
        const Process* own = process(self);
        if (!own || !mutedOn(*own, d.id)) add(d.ownOutput.data());
        if (empty) std::memset(mix, 0, sizeof(float) * frames * c);
        float main = 1.0f;
        std::array<float, 2> channel{1.0f, 1.0f};
        for (const auto& v : d.volumes) {
            if (v.element == 0)
                main = v.value;
            else if (v.element <= 2)
                channel[v.element - 1] = v.value;
        }
        for (std::uint32_t k = 0; k < c; ++k) {
            const float g = main * (k < 2 ? channel[k] : 1.0f);
            float peak = 0, squares = 0;
            for (std::uint32_t f = 0; f < frames; ++f) {
                float& s = mix[f * c + k];
                s *= g;
                peak = std::max(peak, std::fabs(s));
                squares += s * s;
            }
            if (k < 2) {
                d.peak[k] = std::max(d.peak[k], peak);
                d.sumSquares[k] += squares;
            }
        }
        if (c == 1) {
            d.peak[1] = d.peak[0];
            d.sumSquares[1] = d.sumSquares[0];
        }
        if (!d.capture.empty()) {
            for (std::uint32_t f = 0; f < frames; ++f) {
                d.capture[d.captureAt] = mix[f * c];
                d.capture[d.captureAt + 1] = c > 1 ? mix[f * c + 1] : mix[f * c];
                d.captureAt += 2;
                if (d.captureAt >= d.capture.size()) {
                    d.captureAt = 0;
                    d.captureFull = true;
                }
            }
        }
        d.frames += frames;
        d.ownPrevious.swap(d.ownOutput);
        std::memset(d.ownOutput.data(), 0, sizeof(float) * d.ownOutput.size());
    }

    void runCycle() {
        const std::uint64_t start = cycle * frames;
        for (auto& [id, p] : processes) {
            p.active = !p.exited && !p.described.isSelf && p.generator->isOn(start);
            if (p.active) p.generator->render(p.block.data(), frames);
        }
        computeMutes();
        for (auto& [id, t] : taps) fillTap(t);
        const auto host = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                         std::chrono::steady_clock::now().time_since_epoch())
                                                         .count());
        for (AudioObjectID id : deviceOrder) runIO(devices.at(id), host);
        for (auto& [id, d] : devices)
            if (!d.isAggregate && d.alive) play(d);
        ++cycle;
    }

    // ------------------------------------------------------------------ delivery

    void flush() {
        std::vector<Notification> out;
        {
            std::lock_guard lock(mutex);
            out.swap(pending);
        }
        for (const auto& n : out) {
            std::weak_ptr<Impl> weak = weak_from_this();
            post([weak, n] {
                auto impl = weak.lock();
                if (!impl) return;
                AudioPropertyListenerBlock block;
                {
                    std::lock_guard lock(impl->mutex);
                    for (const auto& l : impl->listeners)
                        if (l.token == n.token) block = l.block;
                }
                if (block) (*block)(n.object, {n.address});
            });
        }
    }

    void post(std::function<void()> work) {
        std::unique_lock lock(queueMutex);
        if (dispatcher) {
            AudioMainDispatcher d = dispatcher;
            lock.unlock();
            d(std::move(work));
        } else {
            mainQueue.push_back(std::move(work));
        }
    }

    void runHooks(AudioOperation op) {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard lock(mutex);
            for (auto it = hooks.begin(); it != hooks.end();) {
                if (it->operation != op) {
                    ++it;
                    continue;
                }
                run.push_back(it->hook);
                it = it->once ? hooks.erase(it) : it + 1;
            }
        }
        for (auto& h : run) h();
    }
};

// ====================================================================== public

SimulatedAudioSystem::SimulatedAudioSystem(const AudioScenario& scenario) : impl_(std::make_shared<Impl>()) {
    Impl& w = *impl_;
    w.rate = scenario.sampleRate > 0 ? scenario.sampleRate : 48000;
    w.frames = scenario.framesPerCycle > 0 ? scenario.framesPerCycle : 512;
    w.aggregateLayout = scenario.aggregateLayout;
    for (const auto& d : scenario.devices) w.addDevice(d);
    bool haveSelf = false;
    for (const auto& p : scenario.processes) {
        w.addProcess(p);
        haveSelf = haveSelf || (p.isSelf && p.hasAudioObject);
    }
    if (!haveSelf && scenario.addSelfProcess) {
        AudioProcessSpec own;
        own.pid = static_cast<std::int32_t>(::getpid());
        own.parentPid = static_cast<std::int32_t>(::getppid());
        own.bundleID = scenario.ownBundleID;
        own.isSelf = true;
        own.sound.kind = SoundSpec::Kind::silence;
        w.addProcess(own);
    }
    w.pending.clear();
}

SimulatedAudioSystem::~SimulatedAudioSystem() { stopRealtime(); }

bool SimulatedAudioSystem::hasProperty(AudioObjectID object, const AudioPropertyAddress& address) {
    impl_->runHooks(AudioOperation::hasProperty);
    std::lock_guard lock(impl_->mutex);
    if (impl_->fault(AudioOperation::hasProperty, object, address.selector)) return false;
    Impl::Value v;
    return impl_->read(object, address, v) == AudioStatusCode::ok;
}

AudioStatus SimulatedAudioSystem::isPropertySettable(AudioObjectID object,
                                                     const AudioPropertyAddress& address, bool& settable) {
    impl_->runHooks(AudioOperation::isPropertySettable);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::isPropertySettable, object, address.selector)) return *f;
    return impl_->settable(object, address, settable);
}

AudioStatus SimulatedAudioSystem::getPropertyDataSize(AudioObjectID object,
                                                      const AudioPropertyAddress& address,
                                                      std::uint32_t& size) {
    impl_->runHooks(AudioOperation::getPropertyDataSize);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::getPropertyDataSize, object, address.selector)) return *f;
    Impl::Value v;
    if (const AudioStatus st = impl_->read(object, address, v)) return st;
    size =
        impl_->shortening(object, address.selector, AudioOperation::getPropertyDataSize).value_or(v.size());
    return AudioStatusCode::ok;
}

AudioStatus SimulatedAudioSystem::getPropertyData(AudioObjectID object, const AudioPropertyAddress& address,
                                                  std::uint32_t& ioSize, void* data) {
    impl_->runHooks(AudioOperation::getPropertyData);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::getPropertyData, object, address.selector)) return *f;
    Impl::Value v;
    if (const AudioStatus st = impl_->read(object, address, v)) return st;
    if (data == nullptr) return AudioStatusCode::illegalOperation;
    std::uint32_t capacity = ioSize;
    if (auto limit = impl_->shortening(object, address.selector)) capacity = std::min(capacity, *limit);
    using T = Impl::Value::Type;
    if (v.type == T::ids) {
        const std::size_t n = std::min<std::size_t>(capacity / sizeof(AudioObjectID), v.ids.size());
        if (n > 0) std::memcpy(data, v.ids.data(), n * sizeof(AudioObjectID));
        ioSize = static_cast<std::uint32_t>(n * sizeof(AudioObjectID));
        return AudioStatusCode::ok;
    }
    if (ioSize < v.size()) return AudioStatusCode::badPropertySize;
    switch (v.type) {
        case T::u32:
            std::memcpy(data, &v.u32, 4);
            break;
        case T::f64:
            std::memcpy(data, &v.f64, 8);
            break;
        case T::f32:
            std::memcpy(data, &v.f32, 4);
            break;
        case T::format:
            std::memcpy(data, &v.format, sizeof v.format);
            break;
        case T::string: {
            AudioStringRef ref = v.string ? AudioString::create(*v.string) : nullptr;
            std::memcpy(data, &ref, sizeof ref);
            break;
        }
        case T::ids:
            break;
    }
    ioSize = std::min(v.size(), capacity);
    return AudioStatusCode::ok;
}

AudioStatus SimulatedAudioSystem::setPropertyData(AudioObjectID object, const AudioPropertyAddress& address,
                                                  std::uint32_t size, const void* data) {
    impl_->runHooks(AudioOperation::setPropertyData);
    AudioStatus status = 0;
    {
        std::lock_guard lock(impl_->mutex);
        if (auto f = impl_->fault(AudioOperation::setPropertyData, object, address.selector)) return *f;
        status = impl_->write(object, address, size, data);
    }
    impl_->flush();
    return status;
}

AudioStatus SimulatedAudioSystem::addPropertyListenerBlock(AudioObjectID object,
                                                           const AudioPropertyAddress& address,
                                                           const AudioPropertyListenerBlock& block) {
    impl_->runHooks(AudioOperation::addPropertyListener);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::addPropertyListener, object, address.selector)) return *f;
    if (!block || !*block) return AudioStatusCode::illegalOperation;
    if (impl_->kindOf(object) == Impl::Kind::none) return AudioStatusCode::badObject;
    impl_->listeners.push_back({impl_->nextToken++, object, address, block});
    return AudioStatusCode::ok;
}

AudioStatus SimulatedAudioSystem::removePropertyListenerBlock(AudioObjectID object,
                                                              const AudioPropertyAddress& address,
                                                              const AudioPropertyListenerBlock& block) {
    impl_->runHooks(AudioOperation::removePropertyListener);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::removePropertyListener, object, address.selector)) return *f;
    auto& all = impl_->listeners;
    auto it = std::find_if(all.begin(), all.end(), [&](const Impl::Listener& l) {
        return l.object == object && l.address == address && l.block == block;
    });
    if (it == all.end()) return AudioStatusCode::illegalOperation;
    all.erase(it);
    return AudioStatusCode::ok;
}

void SimulatedAudioSystem::setMainDispatcher(AudioMainDispatcher dispatcher) {
    std::deque<std::function<void()>> waiting;
    {
        std::lock_guard lock(impl_->queueMutex);
        impl_->dispatcher = std::move(dispatcher);
        if (impl_->dispatcher) waiting.swap(impl_->mainQueue);
    }
    for (auto& work : waiting) impl_->post(std::move(work));
}

AudioStatus SimulatedAudioSystem::createProcessTap(const ProcessTapDescription& description,
                                                   AudioObjectID& tap) {
    impl_->runHooks(AudioOperation::createProcessTap);
    Impl& w = *impl_;
    std::lock_guard lock(w.mutex);
    if (auto f = w.fault(AudioOperation::createProcessTap, kAudioNoObject)) return *f;
    const auto leftBehind = w.fault(AudioOperation::createProcessTap, kAudioNoObject, 0, true);
    if (description.uuid.empty()) return AudioStatusCode::illegalOperation;
    for (const auto& [id, t] : w.taps)
        if (t.description.uuid == description.uuid) return AudioStatusCode::illegalOperation;
    Impl::Tap t;
    t.description = description;
    double tapRate = w.rate;
    if (description.isExclusive) {
        t.device = w.hardwareWithUID(description.deviceUID);
        const Impl::Device* d = w.device(t.device);
        if (!d) return AudioStatusCode::badDevice;
        if (description.stream && *description.stream >= d->outputStreams.size())
            return AudioStatusCode::badStream;
        tapRate = d->rate;
    } else {
        for (AudioObjectID pid : description.processes) {
            const Impl::Process* p = w.process(pid);
            if (!p || p->exited) return AudioStatusCode::badObject;
        }
        const Impl::Process* first =
            description.processes.empty() ? nullptr : w.process(description.processes[0]);
        if (first && !first->devices.empty())
            tapRate = w.devices.at(first->devices.front()).rate;
        else if (const Impl::Device* d = w.device(w.defaultOutput))
            tapRate = d->rate;
    }
    t.format = w.tapFormatOverride.value_or(
        AudioStreamDescription::float32(tapRate, description.isMono ? 1 : 2, true));
    t.buffer.assign(std::size_t(w.frames) * 2, 0.0f);
    t.id = w.nextID++;
    tap = t.id;
    w.taps.emplace(t.id, std::move(t));
    return leftBehind.value_or(AudioStatusCode::ok);
}

AudioStatus SimulatedAudioSystem::destroyProcessTap(AudioObjectID tap) {
    impl_->runHooks(AudioOperation::destroyProcessTap);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::destroyProcessTap, tap)) return *f;
    if (impl_->taps.erase(tap) == 0) return AudioStatusCode::badObject;
    return AudioStatusCode::ok;
}

AudioStatus SimulatedAudioSystem::createAggregateDevice(const AggregateDeviceDescription& description,
                                                        AudioObjectID& device) {
    impl_->runHooks(AudioOperation::createAggregateDevice);
    Impl& w = *impl_;
    std::optional<AudioStatus> leftBehind;
    {
        std::lock_guard lock(w.mutex);
        if (auto f = w.fault(AudioOperation::createAggregateDevice, kAudioNoObject)) return *f;
        leftBehind = w.fault(AudioOperation::createAggregateDevice, kAudioNoObject, 0, true);
        if (description.uid.empty()) return AudioStatusCode::illegalOperation;
        for (const auto& [id, d] : w.devices)
            if (d.uid == description.uid && (d.alive || d.isAggregate))
                return AudioStatusCode::illegalOperation;
        Impl::Device agg;
        agg.isAggregate = true;
        agg.name = description.name;
        agg.uid = description.uid;
        agg.description = description;
        agg.layout = w.aggregateLayout;
        agg.volumes.clear();
        for (const auto& t : description.taps) {
            auto it = std::find_if(w.taps.begin(), w.taps.end(),
                                   [&](auto& e) { return e.second.description.uuid == t.uid; });
            if (it == w.taps.end()) return AudioStatusCode::illegalOperation;
            agg.taps.push_back(it->first);
        }
        for (const auto& s : description.subDevices) {
            const AudioObjectID sub = w.hardwareWithUID(s.uid);
            if (!sub) return AudioStatusCode::badDevice;
            agg.subDevices.push_back(sub);
        }
        if (description.master) {
            const bool known = w.hardwareWithUID(*description.master) != kAudioNoObject ||
                               std::any_of(description.taps.begin(), description.taps.end(),
                                           [&](auto& t) { return t.uid == *description.master; });
            if (!known) return AudioStatusCode::illegalOperation;
        }
        agg.id = w.nextID++;
        if (AudioObjectID clock = w.aggregateClock(agg))
            agg.rate = w.devices.at(clock).rate;
        else if (!agg.taps.empty())
            agg.rate = w.taps.at(agg.taps.front()).format.sampleRate;
        else
            agg.rate = w.rate;
        const bool interleaved = agg.layout == BufferLayout::interleaved;
        for (AudioObjectID tid : agg.taps) {
            const AudioObjectID sid =
                w.makeStream(agg.id, true,
                             AudioStreamDescription::float32(agg.rate, w.taps.at(tid).format.channelsPerFrame,
                                                             interleaved));
            w.streams[sid].sourceTap = tid;
            agg.inputStreams.push_back(sid);
        }
        for (std::size_t i = 0; i < agg.subDevices.size(); ++i) {
            const Impl::Device& sub = w.devices.at(agg.subDevices[i]);
            std::uint32_t inChannels = 0;
            for (AudioObjectID sid : sub.inputStreams)
                inChannels += w.streams.at(sid).format.channelsPerFrame;
            inChannels = std::min(inChannels, description.subDevices[i].channelsIn.value_or(inChannels));
            const std::uint32_t outChannels =
                std::min(sub.channels, description.subDevices[i].channelsOut.value_or(sub.channels));
            if (inChannels > 0)
                agg.inputStreams.push_back(w.makeStream(
                    agg.id, true, AudioStreamDescription::float32(agg.rate, inChannels, interleaved)));
            if (outChannels > 0) {
                const AudioObjectID sid = w.makeStream(
                    agg.id, false, AudioStreamDescription::float32(agg.rate, outChannels, interleaved));
                w.streams[sid].targetDevice = sub.id;
                agg.outputStreams.push_back(sid);
            }
        }
        device = agg.id;
        auto& placed = w.devices.emplace(agg.id, std::move(agg)).first->second;
        w.layoutIO(placed);
        w.deviceOrder.push_back(device);
        w.notify(kAudioSystemObject, AudioSelector::devices);
    }
    w.flush();
    return leftBehind.value_or(AudioStatusCode::ok);
}

AudioStatus SimulatedAudioSystem::destroyAggregateDevice(AudioObjectID device) {
    impl_->runHooks(AudioOperation::destroyAggregateDevice);
    Impl& w = *impl_;
    {
        std::lock_guard lock(w.mutex);
        if (auto f = w.fault(AudioOperation::destroyAggregateDevice, device)) return *f;
        Impl::Device* d = w.device(device);
        if (!d) return AudioStatusCode::badObject;
        if (!d->isAggregate) return AudioStatusCode::illegalOperation;
        for (AudioObjectID sid : d->inputStreams) w.streams.erase(sid);
        for (AudioObjectID sid : d->outputStreams) w.streams.erase(sid);
        w.devices.erase(device);
        std::erase(w.deviceOrder, device);
        w.notify(kAudioSystemObject, AudioSelector::devices);
    }
    w.flush();
    return AudioStatusCode::ok;
}

AudioStatus SimulatedAudioSystem::createIOProcID(AudioObjectID device, AudioDeviceIOProc proc,
                                                 void* clientData, AudioDeviceIOProcID& id) {
    impl_->runHooks(AudioOperation::createIOProcID);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::createIOProcID, device)) return *f;
    const auto leftBehind = impl_->fault(AudioOperation::createIOProcID, device, 0, true);
    Impl::Device* d = impl_->device(device);
    if (!d) return AudioStatusCode::badObject;
    if (!d->alive) return AudioStatusCode::badDevice;
    if (proc == nullptr) return AudioStatusCode::illegalOperation;
    Impl::IOProc io;
    io.id = static_cast<AudioDeviceIOProcID>(impl_->nextIOProc++);
    io.proc = proc;
    io.clientData = clientData;
    d->ioProcs.push_back(io);
    id = io.id;
    return leftBehind.value_or(AudioStatusCode::ok);
}

namespace {

// Runs `change` on the IO procedure `id` of a live device, or says why it cannot.
template <typename Impl, typename Change>
AudioStatus onIOProc(Impl& w, AudioOperation op, AudioObjectID device, AudioDeviceIOProcID id,
                     Change change) {
    w.runHooks(op);
    std::lock_guard lock(w.mutex);
    if (auto f = w.fault(op, device)) return *f;
    auto* d = w.device(device);
    if (!d) return AudioStatusCode::badObject;
    if (!d->alive) return AudioStatusCode::badDevice;
    auto it = std::find_if(d->ioProcs.begin(), d->ioProcs.end(), [&](auto& io) { return io.id == id; });
    if (it == d->ioProcs.end()) return AudioStatusCode::illegalOperation;
    change(*d, it);
    return AudioStatusCode::ok;
}

}  // namespace

AudioStatus SimulatedAudioSystem::destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID id) {
    return onIOProc(*impl_, AudioOperation::destroyIOProcID, device, id,
                    [](auto& d, auto it) { d.ioProcs.erase(it); });
}

AudioStatus SimulatedAudioSystem::startDevice(AudioObjectID device, AudioDeviceIOProcID id) {
    return onIOProc(*impl_, AudioOperation::startDevice, device, id,
                    [](auto&, auto it) { it->running = true; });
}

AudioStatus SimulatedAudioSystem::stopDevice(AudioObjectID device, AudioDeviceIOProcID id) {
    return onIOProc(*impl_, AudioOperation::stopDevice, device, id,
                    [](auto&, auto it) { it->running = false; });
}

// ---------------------------------------------------------------------- running

double SimulatedAudioSystem::sampleRate() const { return impl_->rate; }
std::uint32_t SimulatedAudioSystem::framesPerCycle() const { return impl_->frames; }

std::uint64_t SimulatedAudioSystem::cycleCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->cycle;
}

void SimulatedAudioSystem::advance(std::uint64_t cycles) {
    if (impl_->realtime) throw std::logic_error("SimulatedAudioSystem::advance while running in real time");
    for (std::uint64_t i = 0; i < cycles; ++i) {
        std::lock_guard lock(impl_->mutex);
        impl_->runCycle();
    }
}

void SimulatedAudioSystem::advanceSeconds(double seconds) {
    const double cycles = std::ceil(seconds * impl_->rate / impl_->frames);
    advance(cycles > 0 ? static_cast<std::uint64_t>(cycles) : 0);
}

void SimulatedAudioSystem::startRealtime() {
    Impl& w = *impl_;
    if (w.realtime.exchange(true)) return;
    w.ioThread = std::thread([&w] {
        using clock = std::chrono::steady_clock;
        const auto period =
            std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(w.frames / w.rate));
        auto next = clock::now();
        while (w.realtime.load()) {
            {
                std::lock_guard lock(w.mutex);
                w.runCycle();
            }
            next += period;
            const auto now = clock::now();
            if (now > next + 8 * period) next = now;  // fell far behind: do not try to catch up
            std::unique_lock lock(w.wakeMutex);
            w.wake.wait_until(lock, next, [&w] { return !w.realtime.load(); });
        }
    });
}

void SimulatedAudioSystem::stopRealtime() {
    Impl& w = *impl_;
    {
        std::lock_guard lock(w.wakeMutex);
        if (!w.realtime.exchange(false)) return;
    }
    w.wake.notify_all();
    if (w.ioThread.joinable()) w.ioThread.join();
}

bool SimulatedAudioSystem::isRealtime() const { return impl_->realtime.load(); }

std::size_t SimulatedAudioSystem::drainMainQueue() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(impl_->queueMutex);
            if (impl_->mainQueue.empty()) return ran;
            work = std::move(impl_->mainQueue.front());
            impl_->mainQueue.pop_front();
        }
        work();
        ++ran;
    }
}

std::size_t SimulatedAudioSystem::pendingMainQueue() const {
    std::lock_guard lock(impl_->queueMutex);
    return impl_->mainQueue.size();
}

// ---------------------------------------------------------------------- the world

AudioObjectID SimulatedAudioSystem::addDevice(const AudioDeviceSpec& described) {
    AudioObjectID id = 0;
    {
        std::lock_guard lock(impl_->mutex);
        id = impl_->addDevice(described);
    }
    impl_->flush();
    return id;
}

void SimulatedAudioSystem::unplugDevice(AudioObjectID device) {
    Impl& w = *impl_;
    {
        std::lock_guard lock(w.mutex);
        Impl::Device* d = w.device(device);
        if (!d || !d->alive || d->isAggregate) return;
        d->alive = false;
        std::erase(w.deviceOrder, device);
        w.notify(device, AudioSelector::isAlive);
        w.notify(kAudioSystemObject, AudioSelector::devices);
        for (auto& [id, p] : w.processes)
            if (!p.followsDefault) std::erase(p.devices, device);
        for (auto& [id, agg] : w.devices) {
            if (!agg.isAggregate || !agg.alive || !contains(agg.subDevices, device)) continue;
            agg.alive = false;
            w.notify(id, AudioSelector::isAlive);
        }
        if (w.defaultOutput == device) {
            AudioObjectID next = kAudioNoObject;
            for (AudioObjectID id : w.deviceOrder) {
                const Impl::Device& c = w.devices.at(id);
                if (!c.isAggregate && c.alive && c.channels > 0) {
                    next = id;
                    break;
                }
            }
            w.moveDefault(next);
        }
    }
    w.flush();
}

AudioObjectID SimulatedAudioSystem::addProcess(const AudioProcessSpec& described) {
    AudioObjectID id = 0;
    {
        std::lock_guard lock(impl_->mutex);
        id = impl_->addProcess(described);
    }
    impl_->flush();
    return id;
}

void SimulatedAudioSystem::exitProcess(AudioObjectID process, bool stillListed) {
    {
        std::lock_guard lock(impl_->mutex);
        Impl::Process* p = impl_->process(process);
        if (!p || p->exited) return;
        p->exited = true;
        p->active = false;
        p->listed = stillListed;
        if (!stillListed) impl_->notify(kAudioSystemObject, AudioSelector::processObjectList);
    }
    impl_->flush();
}

void SimulatedAudioSystem::setDefaultOutput(AudioObjectID device) {
    const AudioObjectID id = device;
    setPropertyData(kAudioSystemObject, {AudioSelector::defaultOutputDevice}, sizeof id, &id);
}

void SimulatedAudioSystem::setNominalSampleRate(AudioObjectID device, double rate) {
    {
        std::lock_guard lock(impl_->mutex);
        if (Impl::Device* d = impl_->device(device); d && !d->isAggregate && d->alive)
            impl_->changeRate(*d, rate);
    }
    impl_->flush();
}

void SimulatedAudioSystem::setStreamFormat(AudioObjectID stream, const AudioStreamDescription& format) {
    {
        std::lock_guard lock(impl_->mutex);
        auto it = impl_->streams.find(stream);
        if (it == impl_->streams.end()) return;
        it->second.format = format;
        if (Impl::Device* d = impl_->device(it->second.owner)) impl_->layoutIO(*d);
        impl_->notify(stream, AudioSelector::virtualFormat);
    }
    impl_->flush();
}

void SimulatedAudioSystem::setDeviceLayout(AudioObjectID device, BufferLayout layout) {
    {
        std::lock_guard lock(impl_->mutex);
        Impl::Device* d = impl_->device(device);
        if (!d || d->layout == layout) return;
        d->layout = layout;
        for (const auto* ids : {&d->inputStreams, &d->outputStreams})
            for (AudioObjectID sid : *ids) {
                auto& f = impl_->streams.at(sid).format;
                f = AudioStreamDescription::float32(f.sampleRate, f.channelsPerFrame,
                                                    layout == BufferLayout::interleaved);
                impl_->notify(sid, AudioSelector::virtualFormat);
            }
        impl_->layoutIO(*d);
    }
    impl_->flush();
}

void SimulatedAudioSystem::setProcessSound(AudioObjectID process, const SoundSpec& sound) {
    auto generator = std::make_unique<SoundGenerator>(sound, impl_->rate, impl_->frames);
    std::lock_guard lock(impl_->mutex);
    if (Impl::Process* p = impl_->process(process)) {
        p->described.sound = sound;
        p->generator = std::move(generator);
    }
}

void SimulatedAudioSystem::setProcessOutputDevices(AudioObjectID process,
                                                   const std::vector<AudioObjectID>& devices) {
    std::lock_guard lock(impl_->mutex);
    Impl::Process* p = impl_->process(process);
    if (!p || p->described.isSelf) return;
    p->followsDefault = devices.empty();
    if (p->followsDefault) {
        p->devices.clear();
        if (impl_->defaultOutput) p->devices.push_back(impl_->defaultOutput);
    } else {
        p->devices = devices;
    }
}

void SimulatedAudioSystem::setProcessRunningOutput(AudioObjectID process, std::optional<bool> running) {
    std::lock_guard lock(impl_->mutex);
    if (Impl::Process* p = impl_->process(process)) p->runningOverride = running;
}

void SimulatedAudioSystem::setTapFormatOverride(std::optional<AudioStreamDescription> format) {
    std::lock_guard lock(impl_->mutex);
    impl_->tapFormatOverride = format;
}

AudioObjectID SimulatedAudioSystem::defaultOutput() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->defaultOutput;
}

AudioObjectID SimulatedAudioSystem::deviceWithUID(const std::string& uid) const {
    std::lock_guard lock(impl_->mutex);
    for (AudioObjectID id : impl_->deviceOrder)
        if (impl_->devices.at(id).uid == uid) return id;
    return kAudioNoObject;
}

AudioObjectID SimulatedAudioSystem::processWithPID(std::int32_t pid) const {
    std::lock_guard lock(impl_->mutex);
    for (AudioObjectID id : impl_->processOrder)
        if (const auto& p = impl_->processes.at(id); p.described.pid == pid && !p.exited) return id;
    return kAudioNoObject;
}

AudioObjectID SimulatedAudioSystem::selfProcess() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->self;
}

std::vector<AudioObjectID> SimulatedAudioSystem::streams(AudioObjectID device, std::uint32_t scope) const {
    std::lock_guard lock(impl_->mutex);
    Impl::Value v;
    if (impl_->read(device, {AudioSelector::streams, scope}, v) != AudioStatusCode::ok) return {};
    return v.ids;
}

std::vector<AudioProcessSpec> SimulatedAudioSystem::processTable() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->table;
}

// ---------------------------------------------------------------------- faults

void SimulatedAudioSystem::failOperation(AudioOperation operation, AudioStatus status, FaultRepeat repeat,
                                         AudioFaultTarget target, unsigned skip) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back(
        {operation, target, std::nullopt, status, std::nullopt, repeat == FaultRepeat::once, skip});
}

void SimulatedAudioSystem::failProperty(AudioFaultTarget target, std::uint32_t selector, AudioStatus status,
                                        FaultRepeat repeat, unsigned skip, AudioOperation operation) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back(
        {operation, target, selector, status, std::nullopt, repeat == FaultRepeat::once, skip});
}

void SimulatedAudioSystem::failCreationLeavingObject(AudioOperation operation, AudioStatus status,
                                                     FaultRepeat repeat) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back({operation, AudioFaultTarget::any(), std::nullopt, status, std::nullopt,
                             repeat == FaultRepeat::once, 0, true});
}

void SimulatedAudioSystem::shortenProperty(AudioFaultTarget target, std::uint32_t selector,
                                           std::uint32_t bytes, FaultRepeat repeat) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back(
        {AudioOperation::getPropertyData, target, selector, 0, bytes, repeat == FaultRepeat::once, 0});
}

void SimulatedAudioSystem::misreportPropertySize(AudioFaultTarget target, std::uint32_t selector,
                                                 std::uint32_t bytes, FaultRepeat repeat) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back(
        {AudioOperation::getPropertyDataSize, target, selector, 0, bytes, repeat == FaultRepeat::once, 0});
}

void SimulatedAudioSystem::onOperation(AudioOperation operation, std::function<void()> hook,
                                       FaultRepeat repeat) {
    std::lock_guard lock(impl_->mutex);
    impl_->hooks.push_back({operation, std::move(hook), repeat == FaultRepeat::once});
}

void SimulatedAudioSystem::clearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
    impl_->hooks.clear();
}

// ---------------------------------------------------------------------- probes

SimulatedAudioSystem::PlayedSound SimulatedAudioSystem::takePlayed(AudioObjectID device) {
    std::lock_guard lock(impl_->mutex);
    PlayedSound played;
    Impl::Device* d = impl_->device(device);
    if (!d) return played;
    played.frames = d->frames;
    for (int k = 0; k < 2; ++k) {
        played.peak[k] = d->peak[k];
        played.rms[k] =
            d->frames ? static_cast<float>(std::sqrt(d->sumSquares[k] / double(d->frames))) : 0.0f;
    }
    d->peak = {};
    d->sumSquares = {};
    d->frames = 0;
    return played;
}

void SimulatedAudioSystem::captureOutput(AudioObjectID device, std::uint32_t frames) {
    std::lock_guard lock(impl_->mutex);
    if (Impl::Device* d = impl_->device(device)) {
        d->capture.assign(std::size_t(frames) * 2, 0.0f);
        d->captureAt = 0;
        d->captureFull = false;
    }
}

std::vector<float> SimulatedAudioSystem::capturedOutput(AudioObjectID device) const {
    std::lock_guard lock(impl_->mutex);
    const Impl::Device* d = impl_->device(device);
    if (!d || d->capture.empty()) return {};
    if (!d->captureFull)
        return {d->capture.begin(), d->capture.begin() + static_cast<std::ptrdiff_t>(d->captureAt)};
    std::vector<float> out(d->capture.begin() + static_cast<std::ptrdiff_t>(d->captureAt), d->capture.end());
    out.insert(out.end(), d->capture.begin(), d->capture.begin() + static_cast<std::ptrdiff_t>(d->captureAt));
    return out;
}

std::vector<AudioObjectID> SimulatedAudioSystem::liveTaps() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<AudioObjectID> out;
    for (const auto& [id, t] : impl_->taps) out.push_back(id);
    return out;
}

std::vector<AudioObjectID> SimulatedAudioSystem::aggregateDevices() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<AudioObjectID> out;
    for (const auto& [id, d] : impl_->devices)
        if (d.isAggregate) out.push_back(id);
    return out;
}

std::vector<SimulatedAudioSystem::IOProcInfo> SimulatedAudioSystem::ioProcs() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<IOProcInfo> out;
    for (const auto& [id, d] : impl_->devices)
        for (const auto& io : d.ioProcs) out.push_back({io.id, id, io.running, io.calls, io.clientData});
    return out;
}

std::uint64_t SimulatedAudioSystem::ioProcCallCount(AudioDeviceIOProcID id) const {
    for (const auto& io : ioProcs())
        if (io.id == id) return io.calls;
    return 0;
}

std::optional<ProcessTapDescription> SimulatedAudioSystem::tapDescription(AudioObjectID tap) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->taps.find(tap);
    if (it == impl_->taps.end()) return std::nullopt;
    return it->second.description;
}

std::optional<AggregateDeviceDescription> SimulatedAudioSystem::aggregateDescription(
    AudioObjectID device) const {
    std::lock_guard lock(impl_->mutex);
    const Impl::Device* d = impl_->device(device);
    if (!d || !d->isAggregate) return std::nullopt;
    return d->description;
}

std::vector<AudioObjectID> SimulatedAudioSystem::mutedProcesses() const {
    std::lock_guard lock(impl_->mutex);
    Impl& w = *impl_;
    std::vector<AudioObjectID> out;
    for (AudioObjectID id : w.processOrder) {
        const Impl::Process& p = w.processes.at(id);
        bool muted = false;
        for (const auto& [tid, t] : w.taps)
            muted = muted || (w.isMuting(t) && w.silencedOn(t, p) != kAudioNoObject);
        if (muted) out.push_back(id);
    }
    return out;
}

std::vector<SimulatedAudioSystem::ListenerInfo> SimulatedAudioSystem::listeners() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<ListenerInfo> out;
    for (const auto& l : impl_->listeners) out.push_back({l.object, l.address});
    return out;
}

}  // namespace tonlark
