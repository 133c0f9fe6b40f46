// The simulation's object model: devices, streams, processes and taps, and their properties.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/SimulatedWorld.h"

namespace tonlark {

using simulation::contains;
using Impl = SimulatedAudioSystem::Impl;
namespace Code = AudioStatusCode;
namespace Sel = AudioSelector;

// One running IOProc is enough; a device with none is not running.
bool Impl::Device::running() const {
    return std::any_of(ioProcs.begin(), ioProcs.end(), [](const IOProc& io) { return io.running; });
}

// ---------------------------------------------------------------------- lookup

Impl::Kind Impl::kindOf(AudioObjectID id) const {
    // Devices, streams, processes and taps draw their ids from the one nextID counter, so an id is
    // found in at most one map and the order of the lookups does not matter.
    if (id == kAudioSystemObject) return Kind::system;
    if (devices.count(id)) return Kind::device;
    if (streams.count(id)) return Kind::stream;
    if (processes.count(id)) return Kind::process;
    if (taps.count(id)) return Kind::tap;
    return Kind::none;
}

// Tells whether calls on the id must fail as on a bad object. Dead hardware keeps its map entry
// but counts as gone, and its streams go with it. An aggregate device that is no longer alive can
// still be asked about, so it and its streams do not count as gone.
bool Impl::vanished(AudioObjectID id) const {
    switch (kindOf(id)) {
        case Kind::none:
            return true;
        case Kind::device: {
            const Device& d = devices.at(id);
            return !d.alive && !d.isAggregate;
        }
        case Kind::stream: {
            const Device* owner = device(streams.at(id).owner);
            return owner && !owner->alive && !owner->isAggregate;
        }
        case Kind::process:
            return processes.at(id).exited;
        case Kind::system:
        case Kind::tap:
            return false;
    }
    return false;
}

// Null only for an id with no entry. Dead devices are still returned, so callers that need a live
// one must test alive themselves.
Impl::Device* Impl::device(AudioObjectID id) {
    auto it = devices.find(id);
    return it == devices.end() ? nullptr : &it->second;
}

const Impl::Device* Impl::device(AudioObjectID id) const {
    auto it = devices.find(id);
    return it == devices.end() ? nullptr : &it->second;
}

Impl::Process* Impl::process(AudioObjectID id) {
    auto it = processes.find(id);
    return it == processes.end() ? nullptr : &it->second;
}

const Impl::Process* Impl::process(AudioObjectID id) const {
    auto it = processes.find(id);
    return it == processes.end() ? nullptr : &it->second;
}

// Skips dead devices, so a UID can come back on a new device while the old entry is still in the
// map. Aggregate devices are never found here, which keeps them from serving as sub-devices or as
// a tap's device.
AudioObjectID Impl::hardwareWithUID(const std::string& uid) const {
    for (const auto& [id, d] : devices)
        if (!d.isAggregate && d.alive && d.uid == uid) return id;
    return kAudioNoObject;
}

// The wait releases the mutex, so the world can change before this returns: callers must look up
// their pointers and iterators again afterwards. The device is looked up afresh on each wake-up,
// and one that has been removed ends the wait.
void Impl::waitIOIdle(std::unique_lock<std::mutex>& lock, AudioObjectID id) {
    ioIdle.wait(lock, [&] {
        const Device* d = device(id);
        return d == nullptr || !d->inFlight;
    });
}

// ---------------------------------------------------------------------- building

AudioObjectID Impl::makeStream(AudioObjectID owner, bool isInput, const AudioStreamDescription& format) {
    // Only the stream map is filled here. The caller must add the id to the owner's input or
    // output list and lay out the device again.
    const AudioObjectID id = nextID++;
    Stream s;
    s.id = id;
    s.owner = owner;
    s.isInput = isInput;
    s.format = format;
    streams.emplace(id, s);
    return id;
}

// Works in two passes. The first counts buffers and samples, the second hands out pointers, which
// is possible only once storage has its final size, since resizing could move it. With a capacity
// of 512, an interleaved stereo stream gets one buffer of 1024 floats, a non-interleaved one two
// buffers of 512.
void Impl::layoutSide(IOSide& side, const std::vector<AudioObjectID>& ids) {
    side.streams.clear();
    std::size_t floats = 0;
    std::uint32_t buffers = 0;
    for (AudioObjectID sid : ids) {
        const auto& f = streams.at(sid).format;
        const bool interleaved = (f.formatFlags & AudioFormat::flagNonInterleaved) == 0;
        const std::uint32_t count = f.channelsPerFrame == 0 ? 0 : (interleaved ? 1 : f.channelsPerFrame);
        // Records the index of the stream's first buffer before the count grows. A non-interleaved
        // stereo stream followed by an interleaved one start at buffers 0 and 2.
        side.streams.push_back({sid, buffers, f.channelsPerFrame, interleaved});
        buffers += count;
        floats += std::size_t(capacity) * f.channelsPerFrame;
    }
    side.storage.assign(floats, 0.0f);
    side.sum.assign(floats, 0.0f);
    side.layout.assign(buffers, AudioBuffer{});
    side.working.assign(buffers, AudioBuffer{});
    std::size_t at = 0;
    for (const auto& s : side.streams) {
        const std::uint32_t count = s.channels == 0 ? 0 : (s.interleaved ? 1 : s.channels);
        const std::uint32_t perBuffer = s.interleaved ? s.channels : 1;
        for (std::uint32_t b = 0; b < count; ++b) {
            AudioBuffer& buffer = side.layout[s.firstBuffer + b];
            buffer.numberChannels = perBuffer;
            // Space is set aside for the full capacity, not the present frame count, so the
            // pointers stay good when only the number of frames changes.
            buffer.data = side.storage.data() + at;
            at += std::size_t(capacity) * perBuffer;
        }
    }
    side.setFrames(frames);
}

// Must run after every change to a device's stream lists, channel counts or interleaving. It
// replaces the buffers that IO works in, so for a device already in use wait for waitIOIdle()
// first, as changeStreamFormat() does.
void Impl::layoutIO(Device& d) {
    layoutSide(d.in, d.inputStreams);
    layoutSide(d.out, d.outputStreams);
}

// Gives the output streams consecutive places in the device's channels: streams of 2 and 4
// channels start at channels 0 and 2, and the device has 6. Aggregate devices are left out; their
// output streams point at sub-devices through targetDevice.
void Impl::restructure(Device& d) {
    if (d.isAggregate) return;
    std::uint32_t channel = 0;
    for (AudioObjectID sid : d.outputStreams) {
        Stream& s = streams.at(sid);
        s.targetChannel = channel;
        channel += s.format.channelsPerFrame;
    }
    // With the same total the mix buffers already fit and keep their contents. The target channels
    // above are updated either way, since channels may have moved between streams.
    if (channel == d.channels) return;
    d.channels = channel;
    d.mix.assign(std::size_t(capacity) * channel, 0.0f);
    d.ownOutput.assign(std::size_t(capacity) * channel, 0.0f);
    d.ownPrevious.assign(std::size_t(capacity) * channel, 0.0f);
}

// Builds the streams first, then stores the device and sizes its buffers in place. Channel counts
// come from restructure(), so the default output can be chosen only after it has run.
AudioObjectID Impl::addDevice(const AudioDeviceSpec& described) {
    const AudioObjectID id = nextID++;
    Device d;
    d.id = id;
    // A device described without a UID gets one from its id, so the device with id 7 becomes
    // sim-device-7.
    d.uid = described.uid.empty() ? "sim-device-" + std::to_string(id) : described.uid;
    d.name = described.name;
    d.rate = described.sampleRate > 0 ? described.sampleRate : rate;
    d.volumes = described.volumes;
    d.described = described;
    for (const auto& s : described.outputStreams) {
        const AudioObjectID sid = makeStream(
            id, false, AudioStreamDescription::float32(d.rate, s.channels, s.layout == BufferLayout::interleaved));
        // A hardware output stream targets its own device. ownDevices() relies on this to treat
        // hardware and aggregate devices alike.
        streams[sid].targetDevice = id;
        d.outputStreams.push_back(sid);
    }
    if (!described.outputStreams.empty()) d.layout = described.outputStreams.front().layout;
    for (const auto& s : described.inputStreams)
        d.inputStreams.push_back(makeStream(
            id, true, AudioStreamDescription::float32(d.rate, s.channels, s.layout == BufferLayout::interleaved)));
    auto& placed = devices.emplace(id, std::move(d)).first->second;
    restructure(placed);
    layoutIO(placed);
    deviceOrder.push_back(id);
    // The first device with output channels becomes the default even if it does not ask to. One
    // without output channels never does, whatever its description says.
    if ((described.isDefault || defaultOutput == kAudioNoObject) && placed.channels > 0) moveDefault(id);
    notify(kAudioSystemObject, Sel::devices);
    return id;
}

void Impl::moveDefault(AudioObjectID id) {
    // Setting the same default again sends no notification.
    if (defaultOutput == id) return;
    defaultOutput = id;
    // Processes that follow the default are moved to exactly the new device, or to none when the
    // default goes away. The self process is passed over because its devices are worked out from
    // running IO in ownDevices().
    for (auto& [pid, p] : processes)
        if (p.followsDefault && !p.described.isSelf)
            p.devices = id == kAudioNoObject ? std::vector<AudioObjectID>{} : std::vector<AudioObjectID>{id};
    notify(kAudioSystemObject, Sel::defaultOutputDevice);
}

AudioObjectID Impl::addProcess(const AudioProcessSpec& described) {
    // Every described process enters the table, including one without an audio object, which gets
    // no id and no notification.
    table.push_back(described);
    if (!described.hasAudioObject) return kAudioNoObject;
    const AudioObjectID id = nextID++;
    Process p;
    p.id = id;
    p.described = described;
    p.block.assign(std::size_t(capacity) * 2, 0.0f);
    p.generator = std::make_unique<SoundGenerator>(described.sound, rate, capacity);
    // UIDs that name no live hardware are dropped without an error.
    for (const auto& uid : described.outputDeviceUIDs)
        if (AudioObjectID d = hardwareWithUID(uid)) p.devices.push_back(d);
    // Decided by what was described, not by what was found: a process that names only unknown
    // devices ends up with none and does not fall back to the default.
    p.followsDefault = described.outputDeviceUIDs.empty();
    if (p.followsDefault && defaultOutput != kAudioNoObject && !described.isSelf) p.devices = {defaultOutput};
    if (described.isSelf) self = id;
    processes.emplace(id, std::move(p));
    processOrder.push_back(id);
    notify(kAudioSystemObject, Sel::processObjectList);
    return id;
}

// All checks come before the id is drawn, so a refused tap leaves no object behind and the output
// argument untouched. UUIDs must be unique among the taps, because aggregate devices refer to taps
// by them.
AudioStatus Impl::createTap(const ProcessTapDescription& description, AudioObjectID& tap) {
    if (description.uuid.empty()) return Code::illegalOperation;
    for (const auto& [id, t] : taps)
        if (t.description.uuid == description.uuid) return Code::illegalOperation;
    Tap t;
    t.description = description;
    double tapRate = rate;
    // An exclusive tap is bound to one live hardware device and takes its rate. The optional
    // stream is an index into the output streams: with two of them, 0 and 1 are accepted and 2 is
    // a bad stream.
    if (description.isExclusive) {
        t.device = hardwareWithUID(description.deviceUID);
        const Device* d = device(t.device);
        if (!d) return Code::badDevice;
        if (description.stream && *description.stream >= d->outputStreams.size()) return Code::badStream;
        tapRate = d->rate;
    } else {
        // One unknown or exited process refuses the whole tap. An empty list is accepted.
        for (AudioObjectID pid : description.processes) {
            const Process* p = process(pid);
            if (!p || p->exited) return Code::badObject;
        }
        // The rate comes from the first device of the first listed process, then from the default
        // output, and last from the world's own rate. Later processes have no say, even if they
        // play on a device with another rate.
        const Process* first = description.processes.empty() ? nullptr : process(description.processes[0]);
        if (first && !first->devices.empty())
            tapRate = devices.at(first->devices.front()).rate;
        else if (const Device* d = device(defaultOutput))
            tapRate = d->rate;
    }
    // An override replaces the whole format, including the rate just worked out.
    t.format = tapFormatOverride.value_or(AudioStreamDescription::float32(tapRate, description.isMono ? 1 : 2, true));
    t.buffer.assign(std::size_t(capacity) * 2, 0.0f);
    t.id = nextID++;
    tap = t.id;
    taps.emplace(t.id, std::move(t));
    return Code::ok;
}

namespace {

// The format of an aggregate device's output stream onto a sub-device: the sub-device's sample
// format, at most `channels` of its channels, in the aggregate's layout and at its rate.
AudioStreamDescription aggregateOutputFormat(const AudioStreamDescription& sub, std::uint32_t channels,
                                             double rate, bool interleaved) {
    // Starting from a copy keeps the sample type and bit depth; the sizes are then worked out
    // again to agree with the new layout. At 32 bits and 2 channels a frame takes 8 bytes
    // interleaved, and 4 bytes in each buffer otherwise.
    AudioStreamDescription f = sub;
    f.sampleRate = rate;
    f.channelsPerFrame = channels;
    f.formatFlags = interleaved ? (f.formatFlags & ~AudioFormat::flagNonInterleaved)
                                : (f.formatFlags | AudioFormat::flagNonInterleaved);
    const std::uint32_t bytes = f.bitsPerChannel / 8;
    f.bytesPerFrame = interleaved ? bytes * channels : bytes;
    f.bytesPerPacket = f.bytesPerFrame * f.framesPerPacket;
    return f;
}

}  // namespace

// Resolves taps, sub-devices and master first and draws an id only when all of them are found, so
// a refusal leaves the world unchanged. After that come the rate, the streams, which are made at
// that rate, and the buffer layout, which needs the finished stream lists.
AudioStatus Impl::createAggregate(const AggregateDeviceDescription& description, AudioObjectID& id) {
    if (description.uid.empty()) return Code::illegalOperation;
    // Dead hardware does not hold on to its UID, but an aggregate device does for as long as it
    // has an entry.
    for (const auto& [existing, d] : devices)
        if (d.uid == description.uid && (d.alive || d.isAggregate)) return Code::illegalOperation;
    Device agg;
    agg.isAggregate = true;
    agg.name = description.name;
    agg.uid = description.uid;
    agg.description = description;
    agg.layout = aggregateLayout;
    agg.volumes.clear();
    for (const auto& t : description.taps) {
        auto it = std::find_if(taps.begin(), taps.end(), [&](auto& e) { return e.second.description.uuid == t.uid; });
        if (it == taps.end()) return Code::illegalOperation;
        agg.taps.push_back(it->first);
    }
    for (const auto& s : description.subDevices) {
        const AudioObjectID sub = hardwareWithUID(s.uid);
        if (!sub) return Code::badDevice;
        agg.subDevices.push_back(sub);
    }
    // The master may be any live hardware device, listed as a sub-device or not, or one of the
    // taps in this description.
    if (description.master) {
        const bool known = hardwareWithUID(*description.master) != kAudioNoObject ||
                           std::any_of(description.taps.begin(), description.taps.end(),
                                       [&](auto& t) { return t.uid == *description.master; });
        if (!known) return Code::illegalOperation;
    }
    agg.id = nextID++;
    // A master that names a tap gives no clock device, so the first sub-device sets the rate.
    // Without any sub-device the first tap's format does: a lone tap at 44100 gives an aggregate
    // at 44100.
    if (AudioObjectID clock = aggregateClock(agg))
        agg.rate = devices.at(clock).rate;
    else if (!agg.taps.empty())
        agg.rate = taps.at(agg.taps.front()).format.sampleRate;
    else
        agg.rate = rate;
    const bool interleaved = agg.layout == BufferLayout::interleaved;
    // Tap streams come first in the input list, in the order of the description, and the
    // sub-devices' inputs follow. layoutSide() numbers the buffers in this order.
    for (AudioObjectID tid : agg.taps) {
        const AudioObjectID sid = makeStream(
            agg.id, true,
            AudioStreamDescription::float32(agg.rate, taps.at(tid).format.channelsPerFrame, interleaved));
        streams[sid].sourceTap = tid;
        agg.inputStreams.push_back(sid);
    }
    // Each sub-device gives at most one input and one output stream, however many streams it has
    // itself.
    for (std::size_t i = 0; i < agg.subDevices.size(); ++i) {
        const Device& sub = devices.at(agg.subDevices[i]);
        std::uint32_t inChannels = 0;
        for (AudioObjectID sid : sub.inputStreams) inChannels += streams.at(sid).format.channelsPerFrame;
        // The description can only narrow the device. With 4 input channels, a limit of 2 gives 2,
        // a limit of 8 gives 4, and a limit of 0 leaves the stream out.
        inChannels = std::min(inChannels, description.subDevices[i].channelsIn.value_or(inChannels));
        const std::uint32_t outChannels =
            std::min(sub.channels, description.subDevices[i].channelsOut.value_or(sub.channels));
        if (inChannels > 0)
            agg.inputStreams.push_back(
                makeStream(agg.id, true, AudioStreamDescription::float32(agg.rate, inChannels, interleaved)));
        if (outChannels > 0) {
            // The sub-device's first output stream stands for all of them when the sample format
            // is chosen.
            const AudioStreamDescription subFormat = sub.outputStreams.empty()
                                                         ? AudioStreamDescription::float32(agg.rate, 2, true)
                                                         : streams.at(sub.outputStreams.front()).format;
            const AudioObjectID sid =
                makeStream(agg.id, false, aggregateOutputFormat(subFormat, outChannels, agg.rate, interleaved));
            // Ties the stream to the hardware it plays on; changeStreamFormat() and ownDevices()
            // find it through this.
            streams[sid].targetDevice = sub.id;
            agg.outputStreams.push_back(sid);
        }
    }
    id = agg.id;
    auto& placed = devices.emplace(agg.id, std::move(agg)).first->second;
    layoutIO(placed);
    deviceOrder.push_back(id);
    notify(kAudioSystemObject, Sel::devices);
    return Code::ok;
}

// The caller passes its held lock, which is released while waiting for IO to finish. Buffers are
// laid out again only when no IO is in flight on the device, as IO would otherwise work in memory
// being replaced.
void Impl::changeStreamFormat(std::unique_lock<std::mutex>& lock, AudioObjectID stream,
                              const AudioStreamDescription& format) {
    auto it = streams.find(stream);
    if (it == streams.end()) return;
    const AudioObjectID owner = it->second.owner;
    waitIOIdle(lock, owner);
    it = streams.find(stream);  // the world may have changed while waiting
    if (it == streams.end()) return;
    it->second.format = format;
    if (Device* d = device(owner)) {
        // Channel places come before the layout, and both before the aggregates below, which read
        // the device's new channel count.
        restructure(*d);
        layoutIO(*d);
    }
    notify(stream, Sel::virtualFormat);

    // An aggregate device built on the stream's device follows: its output stream onto that
    // device takes the new sample format and channel count.
    const Device* sub = device(owner);
    if (sub == nullptr || sub->isAggregate || it->second.isInput) return;
    // The ids are collected first because the wait below gives up the lock, and the device map may
    // change under a running loop.
    std::vector<AudioObjectID> aggregates;
    for (const auto& [id, agg] : devices)
        if (agg.isAggregate && contains(agg.subDevices, owner)) aggregates.push_back(id);
    for (AudioObjectID id : aggregates) {
        waitIOIdle(lock, id);
        Device* agg = device(id);
        // Both devices are looked up again after the wait; if either has gone, this aggregate is
        // passed over.
        sub = device(owner);
        if (agg == nullptr || sub == nullptr) continue;
        bool changed = false;
        for (std::size_t i = 0; i < agg->subDevices.size(); ++i) {
            if (agg->subDevices[i] != owner) continue;
            const auto limit = i < agg->description.subDevices.size() ? agg->description.subDevices[i].channelsOut
                                                                       : std::optional<std::uint32_t>();
            // The limit from the description still holds after the change: a device that goes from
            // 2 to 6 channels with channelsOut 2 still gives the aggregate 2.
            const std::uint32_t channels = std::min(sub->channels, limit.value_or(sub->channels));
            for (AudioObjectID sid : agg->outputStreams) {
                Stream& s = streams.at(sid);
                if (s.targetDevice != owner) continue;
                const AudioStreamDescription next =
                    aggregateOutputFormat(format, channels, agg->rate, agg->layout == BufferLayout::interleaved);
                // A stream whose format comes out the same sends no notification and causes no new
                // layout.
                if (s.format == next) continue;
                s.format = next;
                notify(sid, Sel::virtualFormat);
                changed = true;
            }
        }
        // Done once after all the streams are updated, since the layout covers the whole device.
        if (changed) layoutIO(*agg);
    }
}

// Carries a new rate to all that runs on this device's clock: its streams, the aggregates it
// clocks and the taps bound to it. Only rates change, not channel counts, so no buffers are laid
// out again. Anything already at the new rate sends no notification.
void Impl::changeRate(Device& d, double r) {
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
        // An aggregate that merely contains this device but takes its clock from another keeps its
        // rate.
        if (!agg.isAggregate || aggregateClock(agg) != d.id || agg.rate == r) continue;
        agg.rate = r;
        notify(id, Sel::nominalSampleRate);
        restamp(agg.outputStreams, r);
        restamp(agg.inputStreams, r);
    }
    for (auto& [id, t] : taps) {
        // Only exclusive taps are given a device when created, so the other taps keep the rate
        // they were created with.
        if (t.device != d.id || t.format.sampleRate == r) continue;
        t.format.sampleRate = r;
        notify(id, Sel::tapFormat);
    }
}

// A master that is a tap, or hardware that has died, is not found by hardwareWithUID(), and the
// first sub-device takes over. An aggregate made only of taps has no clock device.
AudioObjectID Impl::aggregateClock(const Device& agg) const {
    if (agg.description.master)
        if (AudioObjectID m = hardwareWithUID(*agg.description.master)) return m;
    return agg.subDevices.empty() ? kAudioNoObject : agg.subDevices.front();
}

// ---------------------------------------------------------------------- properties

bool Impl::isTapped(const Tap& t) const {
    // Belonging to an aggregate is not enough: that device must also be alive and have a running
    // IOProc.
    for (const auto& [id, d] : devices)
        if (d.isAggregate && d.alive && contains(d.taps, t.id) && d.running()) return true;
    return false;
}

// Lists the hardware reached by output from running devices, following aggregate streams to their
// sub-devices. A device played both directly and through an aggregate appears once.
std::vector<AudioObjectID> Impl::ownDevices() const {
    std::vector<AudioObjectID> out;
    for (const auto& [id, d] : devices) {
        if (!d.alive || !d.running()) continue;
        for (AudioObjectID sid : d.outputStreams) {
            const AudioObjectID target = streams.at(sid).targetDevice;
            if (target != kAudioNoObject && !contains(out, target)) out.push_back(target);
        }
    }
    return out;
}

// An override wins over everything. Otherwise the self process counts as running when its IO
// reaches a device, and other processes when their sound is on at the current sample time and they
// have a device to play on.
bool Impl::processRunningOutput(const Process& p) const {
    if (p.runningOverride) return *p.runningOverride;
    if (p.described.isSelf) return !ownDevices().empty();
    return p.generator->isOn(sampleTime) && !p.devices.empty();
}

// The value is set only when the read succeeds. The status separates an object that is missing or
// gone from a property that its kind does not have.
AudioStatus Impl::read(AudioObjectID object, const AudioPropertyAddress& a, Value& v) const {
    const std::uint32_t s = a.selector;
    switch (kindOf(object)) {
        case Kind::none:
            return Code::badObject;
        case Kind::system:
            if (s == Sel::processObjectList) {
                std::vector<AudioObjectID> ids;
                // A process that is not listed is left out here but can still be read through its
                // id.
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
            if (s == Sel::serverState) {
                v = Value::u(static_cast<std::uint32_t>(serverState));
                return Code::ok;
            }
            return Code::unknownProperty;
        case Kind::device: {
            const Device& d = devices.at(object);
            // For this reason isAlive never reads as 0 on hardware: the read fails once the device
            // has died. Only an aggregate device can report 0.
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
                v = Value::u(d.running() ? 1 : 0);
            else if (s == Sel::streams) {
                std::vector<AudioObjectID> ids;
                // Any scope other than input or output gives both lists, inputs first.
                if (a.scope != AudioScope::output) ids = d.inputStreams;
                if (a.scope != AudioScope::input) ids.insert(ids.end(), d.outputStreams.begin(), d.outputStreams.end());
                v = Value::list(std::move(ids));
            } else if (s == Sel::volumeScalar && a.scope == AudioScope::output) {
                // Volumes are kept per element, so an element the device does not list is an
                // unknown property, not a volume of zero.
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
            if (vanished(object)) return Code::badObject;
            if (s == Sel::virtualFormat) {
                v = Value::fmt(streams.at(object).format);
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
            } else if (s == Sel::processPlaysOnlyEventSounds) {
                v = Value::u(p.described.mediaRole == "event" ? 1 : 0);
            } else if (s == Sel::processDevices) {
                // The simulated processes only play, so the input scope gives an empty list and
                // still succeeds.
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

AudioStatus Impl::settable(AudioObjectID object, const AudioPropertyAddress& a, bool& out) const {
    Value v;
    // Reading first makes a missing object or property fail with the same status as a read. Past
    // this point the property is known to exist.
    if (const Status st = read(object, a, v)) return st;
    out = false;
    if (object == kAudioSystemObject)
        out = a.selector == Sel::defaultOutputDevice;
    else if (const Device* d = device(object); d && !d->isAggregate) {
        // On devices only the rate and those volumes marked settable can be changed. A device
        // whose volume can be read may still refuse to have it written.
        if (a.selector == Sel::nominalSampleRate) out = true;
        if (a.selector == Sel::volumeScalar)
            for (const auto& vol : d->volumes)
                if (vol.element == a.element) out = vol.settable;
    }
    return Code::ok;
}

// Checks run from the object to the data: existence, permission, pointer, size, value. Nothing is
// changed until all have passed.
AudioStatus Impl::write(AudioObjectID object, const AudioPropertyAddress& a, std::uint32_t size, const void* data) {
    bool can = false;
    if (const Status st = settable(object, a, can)) return st;
    if (!can) return Code::illegalOperation;
    if (data == nullptr) return Code::illegalOperation;
    if (object == kAudioSystemObject) {
        if (size != 4) return Code::badPropertySize;
        AudioObjectID id = 0;
        std::memcpy(&id, data, 4);
        const Device* d = device(id);
        // Unlike a refused size, a wrong device is an illegal operation. The default must be live
        // hardware with at least one output channel.
        if (!d || !d->alive || d->channels == 0 || d->isAggregate) return Code::illegalOperation;
        moveDefault(id);
        return Code::ok;
    }
    // Cannot miss, because settable() allows writes only on the system object and on hardware
    // devices.
    Device& d = devices.at(object);
    if (a.selector == Sel::nominalSampleRate) {
        if (size != 8) return Code::badPropertySize;
        double r = 0;
        std::memcpy(&r, data, 8);
        // Both limits are accepted themselves. The finite test also keeps out NaN, which would
        // pass the two comparisons.
        if (!std::isfinite(r) || r < 8000 || r > 384000) return Code::illegalOperation;
        changeRate(d, r);
        return Code::ok;
    }
    // Only the volume is left by now, as settable() has refused every other selector.
    if (size != 4) return Code::badPropertySize;
    float value = 0;
    std::memcpy(&value, data, 4);
    if (!std::isfinite(value)) return Code::illegalOperation;
    // Values out of range are pulled in, not refused: 1.5 is stored as 1 and -0.2 as 0.
    for (auto& vol : d.volumes)
        if (vol.element == a.element) vol.value = std::clamp(value, 0.0f, 1.0f);
    // Sent for every accepted write, even if the volume stays the same, whereas changeRate() is
    // silent for an equal rate. The caller's own address is used, so listeners on other elements
    // are not told.
    notify(object, a);
    return Code::ok;
}

}  // namespace tonlark
