// The simulation's front: the AudioSystem calls, the world's mutators and the probes. The
// object model, the cycle, listener delivery and fault injection live beside it.

#include "platform/audio/SimulatedAudioSystem.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/audio/SimulatedWorld.h"

namespace tonlark {

using simulation::contains;


// Sets the clock first, then adds the devices and then the processes. A rate or cycle length that
// is not above zero falls back to 48000 or 512. No thread is started here: time moves only through
// advance, advanceSeconds or startRealtime.
SimulatedAudioSystem::SimulatedAudioSystem(const AudioScenario& scenario) : impl_(std::make_shared<Impl>()) {
    Impl& w = *impl_;
    w.rate = scenario.sampleRate > 0 ? scenario.sampleRate : 48000;
    w.capacity = w.frames = scenario.framesPerCycle > 0 ? scenario.framesPerCycle : 512;
    w.cycleSpec = scenario.cycles;
    // Seed 0 is replaced by 1, so scenarios with seeds 0 and 1 draw the same random sequence.
    w.random.seed(scenario.cycles.seed == 0 ? 1 : scenario.cycles.seed);
    w.aggregateLayout = scenario.aggregateLayout;
    for (const auto& d : scenario.devices) w.addDevice(d);
    bool haveSelf = false;
    for (const auto& p : scenario.processes) {
        w.addProcess(p);
        // Only a self process that has an audio object counts. One listed without an object still
        // lets the block below add another.
        haveSelf = haveSelf || (p.isSelf && p.hasAudioObject);
    }
    if (!haveSelf && scenario.addSelfProcess) {
        AudioProcessSpec own;
        // The added process carries the real pid and parent pid of the running program, so a
        // lookup by its own pid finds it. It plays silence.
        own.pid = static_cast<std::int32_t>(::getpid());
        own.parentPid = static_cast<std::int32_t>(::getppid());
        own.bundleID = scenario.ownBundleID;
        own.isSelf = true;
        own.sound.kind = SoundSpec::Kind::silence;
        w.addProcess(own);
    }
    // Drops what building the world left pending, so the first later flush does not report the
    // starting devices and processes as changes.
    w.pending.clear();
}

// The realtime thread works on a plain reference to the Impl, so it has to be joined before impl_
// is released.
SimulatedAudioSystem::~SimulatedAudioSystem() { stopRealtime(); }

// Names the codes of AudioStatusCode except ok. Everything else comes out as a decimal number, so
// -50 gives "Simulation: error -50" and 0 gives "Simulation: error 0".
std::string SimulatedAudioSystem::statusText(AudioStatus status) const {
    namespace Code = AudioStatusCode;
    const char* name = nullptr;
    switch (status) {
        case Code::unspecified: name = "unspecified error"; break;
        case Code::unknownProperty: name = "unknown property"; break;
        case Code::badPropertySize: name = "wrong property size"; break;
        case Code::illegalOperation: name = "operation not allowed"; break;
        case Code::badObject: name = "no such object"; break;
        case Code::badDevice: name = "no such device"; break;
        case Code::badStream: name = "no such stream"; break;
        case Code::unsupportedOperation: name = "operation not supported"; break;
        case Code::notRunning: name = "device not running"; break;
        case Code::unsupportedFormat: name = "unsupported sample format"; break;
        case Code::permissions: name = "access denied"; break;
        default: break;
    }
    return std::string("Simulation: ") + (name ? std::string(name) : "error " + std::to_string(status));
}

// Finds out by trying the read and dropping the value. There is no status to return, so an
// injected fault shows up as a plain false. As in the other calls, the hooks run before the mutex
// is taken.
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
    // The fault is asked for before the object is looked at, so an injected status wins over what
    // the object itself would answer. The other calls keep this order too.
    if (auto f = impl_->fault(AudioOperation::isPropertySettable, object, address.selector)) return *f;
    return impl_->settable(object, address, settable);
}

// Reads the whole value just to measure it, so it fails with the same status as a read would. size
// is written only on success.
AudioStatus SimulatedAudioSystem::getPropertyDataSize(AudioObjectID object,
                                                      const AudioPropertyAddress& address,
                                                      std::uint32_t& size) {
    impl_->runHooks(AudioOperation::getPropertyDataSize);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::getPropertyDataSize, object, address.selector)) return *f;
    Impl::Value v;
    if (const AudioStatus st = impl_->read(object, address, v)) return st;
    // An injected shortening replaces the true size here, so the size a caller is told can differ
    // from what the value really needs.
    size =
        impl_->shortening(object, address.selector, AudioOperation::getPropertyDataSize).value_or(v.size());
    return AudioStatusCode::ok;
}

// On entry ioSize is the room at data, on success the number of bytes written. Id lists are cut to
// the room there is, while the other types need room for the whole value.
AudioStatus SimulatedAudioSystem::getPropertyData(AudioObjectID object, const AudioPropertyAddress& address,
                                                  std::uint32_t& ioSize, void* data) {
    impl_->runHooks(AudioOperation::getPropertyData);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::getPropertyData, object, address.selector)) return *f;
    Impl::Value v;
    if (const AudioStatus st = impl_->read(object, address, v)) return st;
    // Checked after the read, so an unknown object or property is reported ahead of a null buffer.
    if (data == nullptr) return AudioStatusCode::illegalOperation;
    std::uint32_t capacity = ioSize;
    // The limit only lowers the capacity. ioSize keeps the caller's own figure, which the size
    // check further down needs.
    if (auto limit = impl_->shortening(object, address.selector)) capacity = std::min(capacity, *limit);
    using T = Impl::Value::Type;
    if (v.type == T::ids) {
        // Copies whole ids only: room for two and a half ids yields two. A list that does not fit
        // is therefore cut without an error, and the caller sees it only in ioSize.
        const std::size_t n = std::min<std::size_t>(capacity / sizeof(AudioObjectID), v.ids.size());
        if (n > 0) std::memcpy(data, v.ids.data(), n * sizeof(AudioObjectID));
        ioSize = static_cast<std::uint32_t>(n * sizeof(AudioObjectID));
        return AudioStatusCode::ok;
    }
    // Compares the caller's room, not the shortened capacity. A double read with 4 bytes of room
    // fails here, but one with 8 bytes and an injected limit of 4 goes on, writes 4 bytes and
    // returns ok.
    if (ioSize < v.size()) return AudioStatusCode::badPropertySize;
    // A shortened read writes only the bytes it reports; a string comes whole or not at all.
    const std::uint32_t bytes = std::min(v.size(), capacity);
    switch (v.type) {
        case T::u32:
            std::memcpy(data, &v.u32, bytes);
            break;
        case T::f64:
            std::memcpy(data, &v.f64, bytes);
            break;
        case T::f32:
            std::memcpy(data, &v.f32, bytes);
            break;
        case T::format:
            std::memcpy(data, &v.format, bytes);
            break;
        case T::string: {
            // Part of a pointer would be useless to the caller, so nothing is written and no
            // string is created that nobody could release.
            if (bytes < sizeof(AudioStringRef)) {
                ioSize = 0;
                return AudioStatusCode::ok;
            }
            // Each read creates a new string object that the caller has to give back with
            // AudioString::release. A value without a string yields a null reference, still with
            // status ok.
            AudioStringRef ref = v.string ? AudioString::create(*v.string) : nullptr;
            std::memcpy(data, &ref, sizeof ref);
            break;
        }
        case T::ids:
            break;
    }
    ioSize = bytes;
    return AudioStatusCode::ok;
}

// Writes under the mutex and flushes after it. An injected fault returns before the write and
// skips the flush, while a write that fails by itself still reaches it.
AudioStatus SimulatedAudioSystem::setPropertyData(AudioObjectID object, const AudioPropertyAddress& address,
                                                  std::uint32_t size, const void* data) {
    impl_->runHooks(AudioOperation::setPropertyData);
    AudioStatus status = 0;
    {
        std::lock_guard lock(impl_->mutex);
        if (auto f = impl_->fault(AudioOperation::setPropertyData, object, address.selector)) return *f;
        status = impl_->write(object, address, size, data);
    }
    // Stands outside the block so that the mutex is free when the notifications go out. The other
    // calls that change the world follow the same pattern: change and notify under the lock, then
    // flush.
    impl_->flush();
    return status;
}

AudioStatus SimulatedAudioSystem::addPropertyListenerBlock(AudioObjectID object,
                                                           const AudioPropertyAddress& address,
                                                           const AudioPropertyListenerBlock& block) {
    impl_->runHooks(AudioOperation::addPropertyListener);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::addPropertyListener, object, address.selector)) return *f;
    return impl_->addListener(object, address, block);
}

// Takes the same object, address and block that were given when the listener was added.
AudioStatus SimulatedAudioSystem::removePropertyListenerBlock(AudioObjectID object,
                                                              const AudioPropertyAddress& address,
                                                              const AudioPropertyListenerBlock& block) {
    impl_->runHooks(AudioOperation::removePropertyListener);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::removePropertyListener, object, address.selector)) return *f;
    return impl_->removeListener(object, address, block);
}

// Installs the dispatcher and hands it the work that has been waiting, oldest first. With an empty
// dispatcher the queue stays as it is, for drainMainQueue to run.
void SimulatedAudioSystem::setMainDispatcher(AudioMainDispatcher dispatcher) {
    std::deque<std::function<void()>> waiting;
    {
        std::lock_guard lock(impl_->queueMutex);
        impl_->dispatcher = std::move(dispatcher);
        // Swapping empties the queue while queueMutex is held, so no item can be run by
        // drainMainQueue and posted here as well.
        if (impl_->dispatcher) waiting.swap(impl_->mainQueue);
    }
    for (auto& work : waiting) impl_->post(std::move(work));
}

// Two kinds of fault are possible. The first stops the call before anything is made. The second
// lets the tap be created and then reports failure, so a caller can meet a tap that exists
// although its creation failed.
AudioStatus SimulatedAudioSystem::createProcessTap(const ProcessTapDescription& description,
                                                   AudioObjectID& tap) {
    impl_->runHooks(AudioOperation::createProcessTap);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::createProcessTap, kAudioNoObject)) return *f;
    // Asked for up front but returned only after createTap has succeeded. If createTap fails, its
    // own status is returned instead.
    const auto leftBehind = impl_->fault(AudioOperation::createProcessTap, kAudioNoObject, 0, true);
    if (const AudioStatus status = impl_->createTap(description, tap)) return status;
    return leftBehind.value_or(AudioStatusCode::ok);
}

AudioStatus SimulatedAudioSystem::destroyProcessTap(AudioObjectID tap) {
    impl_->runHooks(AudioOperation::destroyProcessTap);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::destroyProcessTap, tap)) return *f;
    // erase returns 0 for an id that is no tap, which includes a tap destroyed before.
    if (impl_->taps.erase(tap) == 0) return AudioStatusCode::badObject;
    return AudioStatusCode::ok;
}

// Has the same two kinds of fault as createProcessTap. An aggregate left behind by the second kind
// is still flushed, so listeners hear of it even though the call reports failure.
AudioStatus SimulatedAudioSystem::createAggregateDevice(const AggregateDeviceDescription& description,
                                                        AudioObjectID& device) {
    impl_->runHooks(AudioOperation::createAggregateDevice);
    AudioStatus status = AudioStatusCode::ok;
    {
        std::lock_guard lock(impl_->mutex);
        if (auto f = impl_->fault(AudioOperation::createAggregateDevice, kAudioNoObject)) return *f;
        const auto leftBehind = impl_->fault(AudioOperation::createAggregateDevice, kAudioNoObject, 0, true);
        // The assignment is meant: any status other than 0 ends the call here, without a flush.
        if ((status = impl_->createAggregate(description, device))) return status;
        status = leftBehind.value_or(AudioStatusCode::ok);
    }
    impl_->flush();
    return status;
}

// Removes an aggregate together with its streams. It does not ask whether the device is alive, so
// one that died with a sub-device or through destroyFromOutside can still be cleaned up.
AudioStatus SimulatedAudioSystem::destroyAggregateDevice(AudioObjectID device) {
    impl_->runHooks(AudioOperation::destroyAggregateDevice);
    Impl& w = *impl_;
    {
        std::unique_lock lock(w.mutex);
        if (auto f = w.fault(AudioOperation::destroyAggregateDevice, device)) return *f;
        w.waitIOIdle(lock, device);  // once this returns, none of its procedures runs
        // Looked up only after the wait. waitIOIdle is given the lock and can let go of it, and a
        // pointer fetched earlier might then point at an erased device.
        Impl::Device* d = w.device(device);
        if (!d) return AudioStatusCode::badObject;
        if (!d->isAggregate) return AudioStatusCode::illegalOperation;
        // The streams go first because their ids are stored in the device, and d is invalid once
        // the device is erased.
        for (AudioObjectID sid : d->inputStreams) w.streams.erase(sid);
        for (AudioObjectID sid : d->outputStreams) w.streams.erase(sid);
        w.devices.erase(device);
        std::erase(w.deviceOrder, device);
        w.notify(kAudioSystemObject, AudioSelector::devices);
    }
    w.flush();
    return AudioStatusCode::ok;
}

// Registers a procedure on a live device under the next number of a running counter, so a
// destroyed id is not handed out again. startDevice then sets it running.
AudioStatus SimulatedAudioSystem::createIOProcID(AudioObjectID device, AudioDeviceIOProc proc,
                                                 void* clientData, AudioDeviceIOProcID& id) {
    impl_->runHooks(AudioOperation::createIOProcID);
    std::lock_guard lock(impl_->mutex);
    if (auto f = impl_->fault(AudioOperation::createIOProcID, device)) return *f;
    // As with taps, this fault is returned only after the procedure has been registered. The
    // checks below come first and return their own status.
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

namespace {

// Runs `change` on the IO procedure `id` of a live device, or says why it cannot. `waits`: first
// let a cycle in flight finish, so that the procedure does not run once the call has returned.
template <typename Change>
AudioStatus onIOProc(SimulatedAudioSystem::Impl& w, AudioOperation op, AudioObjectID device,
                     AudioDeviceIOProcID id, bool waits, Change change) {
    w.runHooks(op);
    std::unique_lock lock(w.mutex);
    if (auto f = w.fault(op, device)) return *f;
    // Only a live device is waited for. A missing or dead one goes straight to the checks below,
    // which report it.
    if (auto* d = w.device(device); waits && d && d->alive) w.waitIOIdle(lock, device);
    // Looks the device up again because it may have died or been erased during the wait. From here
    // on the lock is held, so the device and the iterator stay valid through change.
    auto* d = w.device(device);
    if (!d) return AudioStatusCode::badObject;
    if (!d->alive) return AudioStatusCode::badDevice;
    auto it = std::find_if(d->ioProcs.begin(), d->ioProcs.end(), [&](auto& io) { return io.id == id; });
    if (it == d->ioProcs.end()) return AudioStatusCode::illegalOperation;
    change(*d, it);
    return AudioStatusCode::ok;
}

}  // namespace

// Waits for the cycle in flight, because erasing an entry moves the later ones within the vector.
AudioStatus SimulatedAudioSystem::destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID id) {
    return onIOProc(*impl_, AudioOperation::destroyIOProcID, device, id, true,
                    [](auto& d, auto it) { d.ioProcs.erase(it); });
}

// Does not wait, since a cycle in flight does no harm to a procedure that is about to begin.
// Starting one that already runs changes nothing and returns ok.
AudioStatus SimulatedAudioSystem::startDevice(AudioObjectID device, AudioDeviceIOProcID id) {
    return onIOProc(*impl_, AudioOperation::startDevice, device, id, false,
                    [](auto&, auto it) { it->running = true; });
}

// Only clears the flag. The procedure stays registered and can be started again under the same id.
AudioStatus SimulatedAudioSystem::stopDevice(AudioObjectID device, AudioDeviceIOProcID id) {
    return onIOProc(*impl_, AudioOperation::stopDevice, device, id, true,
                    [](auto&, auto it) { it->running = false; });
}

// ---------------------------------------------------------------------- running

double SimulatedAudioSystem::sampleRate() const { return impl_->rate; }
// Returns the capacity, not frames. The constructor sets both to the same number.
std::uint32_t SimulatedAudioSystem::framesPerCycle() const { return impl_->capacity; }

std::uint64_t SimulatedAudioSystem::cycleCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->cycle;
}

// Runs the cycles one after another before it returns. It throws in realtime mode, where the IO
// thread is the one that runs cycles.
void SimulatedAudioSystem::advance(std::uint64_t cycles) {
    if (impl_->realtime) throw std::logic_error("SimulatedAudioSystem::advance while running in real time");
    // Taken once and used for each cycle of this call.
    const Impl::Choices choices = impl_->choices(false);
    simulation::IORunner inline_(false);
    for (std::uint64_t i = 0; i < cycles; ++i) impl_->runCycle(inline_, choices);
}

// Runs whole cycles until the sample time has moved on by at least the given seconds. Half a
// second at 48000 is 24000 frames, so cycles of 512 frames run 47 times and end at 24064.
void SimulatedAudioSystem::advanceSeconds(double seconds) {
    if (impl_->realtime) throw std::logic_error("SimulatedAudioSystem::advance while running in real time");
    const double wanted = std::ceil(seconds * impl_->rate);
    // Written as a negation so that NaN is turned away as well as zero and negative times, before
    // the cast to an unsigned number.
    if (!(wanted > 0)) return;
    const Impl::Choices choices = impl_->choices(false);
    simulation::IORunner inline_(false);
    std::uint64_t end = 0;
    {
        std::lock_guard lock(impl_->mutex);
        // The end is a sample time and not a number of cycles, so it also holds when cycles differ
        // in length.
        end = impl_->sampleTime + static_cast<std::uint64_t>(wanted);
    }
    for (;;) {
        {
            // Held just for the comparison and released again before runCycle is called.
            std::lock_guard lock(impl_->mutex);
            if (impl_->sampleTime >= end) return;
        }
        impl_->runCycle(inline_, choices);
    }
}

// The exchange lets one caller through. A second start finds the flag set and returns, so ioThread
// is not overwritten while it runs.
void SimulatedAudioSystem::startRealtime() {
    Impl& w = *impl_;
    if (w.realtime.exchange(true)) return;
    w.ioThread = std::thread([&w] { w.runRealtime(); });
}

// Clears the flag, wakes the thread and waits for it to end. When realtime mode is off it does
// nothing, so the destructor can call it in any case. It must not be called on the IO thread,
// which cannot join itself.
void SimulatedAudioSystem::stopRealtime() {
    Impl& w = *impl_;
    {
        // Clearing the flag under wakeMutex keeps it from changing between the thread's look at
        // the flag and its going to sleep. Otherwise the wake-up could fall into that gap and be
        // missed.
        std::lock_guard lock(w.wakeMutex);
        if (!w.realtime.exchange(false)) return;
    }
    w.wake.notify_all();
    // Joins with wakeMutex free, since a thread waiting on the condition has to take it again to
    // wake up.
    if (w.ioThread.joinable()) w.ioThread.join();
}

bool SimulatedAudioSystem::isRealtime() const { return impl_->realtime.load(); }

// Runs the waiting work on the calling thread, oldest first, and returns how many items ran. Work
// that is queued meanwhile runs in the same call, so items that keep queueing new ones keep it
// from returning.
std::size_t SimulatedAudioSystem::drainMainQueue() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(impl_->queueMutex);
            if (impl_->mainQueue.empty()) return ran;
            work = std::move(impl_->mainQueue.front());
            // The item leaves the queue before it runs, so one that throws is not run a second
            // time.
            impl_->mainQueue.pop_front();
        }
        // Runs without queueMutex, so the work can queue more or ask for pendingMainQueue.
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

// Takes a hardware device away as if its plug were pulled. It is marked dead but stays in devices,
// so its id still resolves and calls such as startDevice answer badDevice instead of badObject.
// Aggregates and devices already dead are ignored.
void SimulatedAudioSystem::unplugDevice(AudioObjectID device) {
    Impl& w = *impl_;
    {
        std::lock_guard lock(w.mutex);
        Impl::Device* d = w.device(device);
        if (!d || !d->alive || d->isAggregate) return;
        d->alive = false;
        // Leaves the order list, so deviceWithUID no longer finds it and the search for a new
        // default cannot pick it.
        std::erase(w.deviceOrder, device);
        w.notify(device, AudioSelector::isAlive);
        w.notify(kAudioSystemObject, AudioSelector::devices);
        // Processes with devices of their own lose this one. If it was their only one, their list
        // stays empty: they do not begin to follow the default.
        for (auto& [id, p] : w.processes)
            if (!p.followsDefault) std::erase(p.devices, device);
        // An aggregate cannot outlive a sub-device, so each live one that contains this device
        // dies too, with its own notice.
        for (auto& [id, agg] : w.devices) {
            if (!agg.isAggregate || !agg.alive || !contains(agg.subDevices, device)) continue;
            agg.alive = false;
            w.notify(id, AudioSelector::isAlive);
        }
        if (w.defaultOutput == device) {
            AudioObjectID next = kAudioNoObject;
            // Picks the first live hardware device with channels, in the order the devices were
            // added. If there is none, next stays kAudioNoObject and no default is left.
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

// Records what startServer needs to rebuild the world, then marks the devices and processes dead.
// The saving has to come first, because it passes over devices that are no longer alive.
void SimulatedAudioSystem::stopServer() {
    Impl& w = *impl_;
    {
        std::lock_guard lock(w.mutex);
        if (w.serverState == AudioServerState::stopped) return;
        Impl::StoppedServer saved;
        // The default is kept by UID because the devices come back under new ids.
        if (const Impl::Device* d = w.device(w.defaultOutput)) saved.defaultUID = d->uid;
        for (AudioObjectID id : w.deviceOrder) {
            Impl::Device& d = w.devices.at(id);
            if (!d.alive) continue;
            // Aggregates are not saved, so a restart brings back the hardware only.
            if (!d.isAggregate) {
                // Starts from the original description and puts in the current rate and volumes,
                // so changes made since then survive the restart.
                AudioDeviceSpec device = d.described;
                device.uid = d.uid;
                device.sampleRate = d.rate;
                device.volumes = d.volumes;
                // Cleared because startServer chooses the default itself, from the saved UID.
                device.isDefault = false;
                saved.devices.push_back(device);
            }
        }
        // Goes through devices and not the order list, so aggregates die here as well.
        for (auto& [id, d] : w.devices) {
            if (!d.alive) continue;
            d.alive = false;
            w.notify(id, AudioSelector::isAlive);
        }
        w.deviceOrder.clear();
        for (AudioObjectID id : w.processOrder) {
            Impl::Process& p = w.processes.at(id);
            // The program's own process lives on through a stop, and those that exited earlier do
            // not come back.
            if (p.exited || p.described.isSelf) continue;
            // An unlisted process is ended below like the others but is not saved, so a restart
            // does not give it an object again.
            if (p.listed) saved.processes.push_back(p.described);
            p.exited = true;
            p.active = false;
            p.listed = false;
        }
        w.moveDefault(kAudioNoObject);
        w.serverState = AudioServerState::stopped;
        w.stoppedServer = std::move(saved);
        w.notify(kAudioSystemObject, AudioSelector::devices);
        w.notify(kAudioSystemObject, AudioSelector::processObjectList);
        w.notify(kAudioSystemObject, AudioSelector::serverState);
    }
    w.flush();
}

// Rebuilds the saved devices and processes as new objects and then puts the default back. It does
// nothing unless the server is stopped.
void SimulatedAudioSystem::startServer() {
    Impl& w = *impl_;
    {
        std::lock_guard lock(w.mutex);
        if (w.serverState != AudioServerState::stopped) return;
        const Impl::StoppedServer saved = std::move(w.stoppedServer);
        w.stoppedServer = {};
        for (const AudioDeviceSpec& device : saved.devices) w.addDevice(device);
        // When the saved UID matches no hardware, or there was no default, the default is left as
        // adding the devices made it.
        if (const AudioObjectID d = w.hardwareWithUID(saved.defaultUID)) w.moveDefault(d);
        for (const AudioProcessSpec& process : saved.processes) {
            w.addProcess(process);
            // Relies on addProcess appending exactly one entry to the end of the table.
            w.table.pop_back();  // the machine's process table has it already
        }
        // Set after the rebuilding and under the same lock, so no caller can see an answering
        // server with half its devices.
        w.serverState = AudioServerState::answering;
        w.notify(kAudioSystemObject, AudioSelector::serverState);
    }
    w.flush();
}

// Switches between answering and notAnswering and leaves the objects alone. A stopped server
// ignores it, since only startServer ends that state, and setting the present state again sends no
// notice.
void SimulatedAudioSystem::setServerAnswering(bool answering) {
    Impl& w = *impl_;
    {
        std::lock_guard lock(w.mutex);
        if (w.serverState == AudioServerState::stopped) return;
        const auto state = answering ? AudioServerState::answering : AudioServerState::notAnswering;
        if (w.serverState == state) return;
        w.serverState = state;
        w.notify(kAudioSystemObject, AudioSelector::serverState);
    }
    w.flush();
}

// Marks an aggregate dead without removing it, as when someone else has destroyed it. Its entry
// and streams stay until destroyAggregateDevice erases them.
void SimulatedAudioSystem::destroyFromOutside(AudioObjectID aggregate) {
    Impl& w = *impl_;
    {
        std::lock_guard lock(w.mutex);
        Impl::Device* d = w.device(aggregate);
        if (!d || !d->alive || !d->isAggregate) return;
        d->alive = false;
        w.notify(aggregate, AudioSelector::isAlive);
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

// With stillListed the process has exited but its object remains in the list, and no notice is
// sent. The first call decides, since later ones find it exited and return.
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

// Goes through the public setPropertyData, so hooks and injected faults apply here too. The status
// is dropped, so a refused change simply leaves the default as it was.
void SimulatedAudioSystem::setDefaultOutput(AudioObjectID device) {
    const AudioObjectID id = device;
    setPropertyData(kAudioSystemObject, {AudioSelector::defaultOutputDevice}, sizeof id, &id);
}

void SimulatedAudioSystem::setNominalSampleRate(AudioObjectID device, double rate) {
    {
        std::lock_guard lock(impl_->mutex);
        // Aggregates and dead devices are left as they are.
        if (Impl::Device* d = impl_->device(device); d && !d->isAggregate && d->alive)
            impl_->changeRate(*d, rate);
    }
    impl_->flush();
}

void SimulatedAudioSystem::setStreamFormat(AudioObjectID stream, const AudioStreamDescription& format) {
    {
        std::unique_lock lock(impl_->mutex);
        // Gets the lock itself and not just its protection, so that it can let go of the mutex
        // while it works.
        impl_->changeStreamFormat(lock, stream, format);
    }
    impl_->flush();
}

// Switches a device's streams between one shared buffer and one buffer per channel. It waits for
// the device to be idle first, so no cycle sees the layout change halfway.
void SimulatedAudioSystem::setDeviceLayout(AudioObjectID device, BufferLayout layout) {
    {
        std::unique_lock lock(impl_->mutex);
        impl_->waitIOIdle(lock, device);
        Impl::Device* d = impl_->device(device);
        if (!d || d->layout == layout) return;
        d->layout = layout;
        for (const auto* ids : {&d->inputStreams, &d->outputStreams})
            for (AudioObjectID sid : *ids) {
                auto& f = impl_->streams.at(sid).format;
                // Builds the format anew from rate and channel count, so the result is 32-bit
                // float whatever the stream had before. Two channels go from 8 bytes per frame
                // interleaved to 4 separate.
                f = AudioStreamDescription::float32(f.sampleRate, f.channelsPerFrame,
                                                    layout == BufferLayout::interleaved);
                impl_->notify(sid, AudioSelector::virtualFormat);
            }
        // Comes last, when the device's layout and the formats of its streams agree again.
        impl_->layoutIO(*d);
    }
    impl_->flush();
}

void SimulatedAudioSystem::setProcessSound(AudioObjectID process, const SoundSpec& sound) {
    // Built before the mutex is taken, so the work does not hold up a running cycle. For an
    // unknown process it is thrown away.
    auto generator = std::make_unique<SoundGenerator>(sound, impl_->rate, impl_->capacity);
    std::lock_guard lock(impl_->mutex);
    if (Impl::Process* p = impl_->process(process)) {
        // The description is updated with the generator because stopServer saves it, and the new
        // sound has to survive a restart.
        p->described.sound = sound;
        p->generator = std::move(generator);
    }
}

void SimulatedAudioSystem::setProcessOutputDevices(AudioObjectID process,
                                                   const std::vector<AudioObjectID>& devices) {
    std::lock_guard lock(impl_->mutex);
    Impl::Process* p = impl_->process(process);
    if (!p || p->described.isSelf) return;
    // An empty list means that the process follows the default output, and a list with entries
    // pins it to those devices. The self process is left out of this.
    p->followsDefault = devices.empty();
    if (p->followsDefault) {
        p->devices.clear();
        // Without a default output the list stays empty.
        if (impl_->defaultOutput) p->devices.push_back(impl_->defaultOutput);
    } else {
        p->devices = devices;
    }
}

void SimulatedAudioSystem::setProcessRunningOutput(AudioObjectID process, std::optional<bool> running) {
    std::lock_guard lock(impl_->mutex);
    // An empty optional takes the override away again.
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

// Searches the order list, so an unplugged device is not found and its UID can belong to a newly
// added one.
AudioObjectID SimulatedAudioSystem::deviceWithUID(const std::string& uid) const {
    std::lock_guard lock(impl_->mutex);
    for (AudioObjectID id : impl_->deviceOrder)
        if (impl_->devices.at(id).uid == uid) return id;
    return kAudioNoObject;
}

// Passes over exited processes, even those still listed. After a server restart the old and the
// new object share a pid, and this finds the new one.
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
    // Reads the property directly, past the hooks and the operation faults that getPropertyData
    // asks for. A failed read gives an empty list.
    if (impl_->read(device, {AudioSelector::streams, scope}, v) != AudioStatusCode::ok) return {};
    return v.ids;
}

std::vector<AudioProcessSpec> SimulatedAudioSystem::processTable() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->table;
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
        // Root mean square over the frames since the last call: a sum of squares of 120 over 480
        // frames gives 0.5. Without frames it is 0, which avoids the division.
        played.rms[k] =
            d->frames ? static_cast<float>(std::sqrt(d->sumSquares[k] / double(d->frames))) : 0.0f;
    }
    // Taking the figures resets them, so each call covers only what was played since the one
    // before.
    d->peak = {};
    d->sumSquares = {};
    d->frames = 0;
    return played;
}

// Starts a new recording with room for the given number of frames, two floats each, and forgets
// the previous one. Zero frames leave no buffer, and capturedOutput then returns nothing.
void SimulatedAudioSystem::captureOutput(AudioObjectID device, std::uint32_t frames) {
    std::lock_guard lock(impl_->mutex);
    if (Impl::Device* d = impl_->device(device)) {
        d->capture.assign(std::size_t(frames) * 2, 0.0f);
        d->captureAt = 0;
        d->captureFull = false;
    }
}

// Returns the recording in the order it was played, without ending it.
std::vector<float> SimulatedAudioSystem::capturedOutput(AudioObjectID device) const {
    std::lock_guard lock(impl_->mutex);
    const Impl::Device* d = impl_->device(device);
    if (!d || d->capture.empty()) return {};
    // Until the buffer has filled once, only the floats before captureAt have been written.
    if (!d->captureFull)
        return {d->capture.begin(), d->capture.begin() + static_cast<std::ptrdiff_t>(d->captureAt)};
    // Once full, the buffer is a ring whose oldest float is at captureAt. With 6 floats and
    // captureAt 2, the result is 2 to 5 followed by 0 and 1.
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

// Includes aggregates that are dead but not yet destroyed, so it shows what a client still has to
// clean up.
std::vector<AudioObjectID> SimulatedAudioSystem::aggregateDevices() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<AudioObjectID> out;
    for (const auto& [id, d] : impl_->devices)
        if (d.isAggregate) out.push_back(id);
    return out;
}

// A snapshot of the procedures on all devices, those of unplugged ones included, since such
// devices stay in the map.
std::vector<SimulatedAudioSystem::IOProcInfo> SimulatedAudioSystem::ioProcs() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<IOProcInfo> out;
    for (const auto& [id, d] : impl_->devices)
        for (const auto& io : d.ioProcs) out.push_back({io.id, id, io.running, io.calls, io.clientData});
    return out;
}

// Takes no lock of its own because ioProcs locks the mutex. An unknown id and a procedure that was
// not called yet both give 0.
std::uint64_t SimulatedAudioSystem::ioProcCallCount(AudioDeviceIOProcID id) const {
    for (const auto& io : ioProcs())
        if (io.id == id) return io.calls;
    return 0;
}

// Returns a copy, which stays usable after the tap is destroyed.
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

// Lists processes in the order they were added. One that is muted on a single device counts as
// well as one muted everywhere.
std::vector<AudioObjectID> SimulatedAudioSystem::mutedProcesses() const {
    std::lock_guard lock(impl_->mutex);
    const auto state = impl_->muteState();
    std::vector<AudioObjectID> out;
    for (AudioObjectID id : impl_->processOrder)
        if (auto it = state.find(id); it != state.end() && (it->second.everywhere || !it->second.on.empty()))
            out.push_back(id);
    return out;
}

// Gives the object and address of each registration but not its block, so two listeners on one
// property appear as two equal entries.
std::vector<SimulatedAudioSystem::ListenerInfo> SimulatedAudioSystem::listeners() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<ListenerInfo> out;
    for (const auto& l : impl_->listeners) out.push_back({l.object, l.address});
    return out;
}

}  // namespace tonlark
