// The simulation's IO cycle: processes render, taps collect, IO procedures run, devices play.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/audio/SimulatedWorld.h"

namespace tonlark {

using simulation::contains;
using Impl = SimulatedAudioSystem::Impl;

namespace simulation {

// The buffers must not overlap, as both pointers are declared __restrict. The fixed inner loop of
// eight lets the compiler use vector instructions; for n = 19 it covers 0 to 15 and the tail loop
// adds 16 to 18.
void addInto(float* __restrict dst, const float* __restrict src, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k) dst[i + k] += src[i + k];
    for (; i < n; ++i) dst[i] += src[i];
}

// Hands out a fresh copy of the layout, so sizes or pointers that a procedure changes in its list
// do not survive into the next call. The result points into `working`, which must be as long as
// `layout`.
AudioBufferList IOSide::list() {
    std::copy(layout.begin(), layout.end(), working.begin());
    return AudioBufferList{static_cast<std::uint32_t>(working.size()), working.empty() ? nullptr : working.data()};
}

// Only the byte sizes follow the cycle's frame count; the data pointers stay. 512 frames give 4096
// bytes for an interleaved stereo buffer and 2048 for a single-channel one.
void IOSide::setFrames(std::uint32_t frames) {
    for (AudioBuffer& b : layout) b.dataByteSize = static_cast<std::uint32_t>(sizeof(float) * frames * b.numberChannels);
}

// For frame 3, channel 1 of a stereo stream, interleaved data is read at index 7 of the one
// buffer, separate buffers at index 3 of the second. Nothing checks the range, so callers keep
// within the stream.
float IOSide::sample(const StreamBuffers& s, std::uint32_t frame, std::uint32_t channel) const {
    const float* d = static_cast<const float*>(layout[s.firstBuffer + (s.interleaved ? 0 : channel)].data);
    return s.interleaved ? d[frame * s.channels + channel] : d[frame];
}

void IOSide::setSample(const StreamBuffers& s, std::uint32_t frame, std::uint32_t channel, float value) {
    float* d = static_cast<float*>(layout[s.firstBuffer + (s.interleaved ? 0 : channel)].data);
    (s.interleaved ? d[frame * s.channels + channel] : d[frame]) = value;
}

void IOJob::run() {
    // Every procedure gets cleared output buffers; what they write adds up.
    const bool several = calls.size() > 1;
    // With one procedure `storage` already holds the result. With several, each result is gathered
    // in `sum` and copied back at the end, so the mixer finds the output in the same place either
    // way.
    if (several) std::fill(out->sum.begin(), out->sum.end(), 0.0f);
    for (const Call& call : calls) {
        std::fill(out->storage.begin(), out->storage.end(), 0.0f);
        const AudioBufferList input = in->list();
        AudioBufferList output = out->list();
        call.proc(device, &now, &input, &inputTime, &output, &outputTime, call.clientData);
        if (several) addInto(out->sum.data(), out->storage.data(), out->storage.size());
    }
    if (several) std::copy(out->sum.begin(), out->sum.end(), out->storage.begin());
}

// A worker that runs one device's jobs. `job` is the handshake: start() sets it, loop() clears it
// once the work is done, and finish() waits for it to be null.
struct IORunner::DeviceThread {
    std::mutex mutex;
    std::condition_variable changed;
    IOJob* job = nullptr;
    bool quit = false;
    // Touched only by the thread that calls IORunner::run, not by the worker, so it needs no lock.
    unsigned idleCycles = 0;
    // Declared last so that the mutex, condition and flags exist before loop() starts using them.
    std::thread thread;

    DeviceThread() : thread([this] { loop(); }) {}
    ~DeviceThread() {
        {
            // Setting the flag under the mutex keeps the worker from missing it between testing
            // its condition and going to sleep.
            std::lock_guard lock(mutex);
            quit = true;
        }
        changed.notify_all();
        thread.join();
    }
    void loop() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return quit || job != nullptr; });
            if (quit) return;
            // Runs with the mutex held, so finish() cannot return before the procedures have.
            // Clearing `job` under the same lock is what releases it.
            job->run();
            job = nullptr;
            changed.notify_all();
        }
    }
    // The previous job must have been finished, since the pointer is simply replaced, and `work`
    // must stay in place until finish() returns.
    void start(IOJob& work) {
        {
            std::lock_guard lock(mutex);
            job = &work;
        }
        changed.notify_all();
    }
    void finish() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return job == nullptr; });
    }
};

IORunner::IORunner(bool deviceThreads) : deviceThreads_(deviceThreads) {}

IORunner::~IORunner() = default;

// Returns only when every job is done, because runCycle reads the output buffers next. Without
// device threads the jobs run one after the other on the calling thread, which keeps their order
// reproducible.
void IORunner::run(std::vector<IOJob>& jobs) {
    if (!deviceThreads_) {
        for (IOJob& job : jobs) job.run();
        return;
    }
    // Every thread ages by one cycle and those with a job are reset below, so a thread ends at the
    // 65th cycle in a row without work.
    for (auto& [id, thread] : threads_) ++thread->idleCycles;
    // All jobs are started before any is waited for, which lets the procedures of different
    // devices overlap.
    for (IOJob& job : jobs) {
        auto& thread = threads_[job.device];
        if (!thread) thread = std::make_unique<DeviceThread>();
        thread->idleCycles = 0;
        thread->start(job);
    }
    for (IOJob& job : jobs) threads_.at(job.device)->finish();
    // The threads of devices that stopped or went away end after a while.
    std::erase_if(threads_, [](const auto& entry) { return entry.second->idleCycles > 64; });
}

}  // namespace simulation

// A choice left unset follows the mode: on in real time, off by hand. An explicit choice wins,
// except that device threads are never used by hand, even when asked for.
Impl::Choices Impl::choices(bool inRealtime) const {
    const auto pick = [inRealtime](const std::optional<bool>& choice) { return choice.value_or(inRealtime); };
    return {pick(cycleSpec.varyingFrames), pick(cycleSpec.missedCycles), pick(cycleSpec.distinctTimestamps),
            inRealtime && pick(cycleSpec.deviceThreads)};
}

// ---------------------------------------------------------------------- mutes

bool Impl::isMuting(const Tap& t) const {
    const auto behaviour = t.description.muteBehavior;
    return behaviour == TapMuteBehavior::muted || (behaviour == TapMuteBehavior::mutedWhenTapped && isTapped(t));
}

// The device on which a muting tap silences a process: none when it does not cover it, the
// tapped device for a tap of a device's stream, kAudioSystemObject for everywhere.
AudioObjectID Impl::silencedOn(const Tap& t, const Process& p) const {
    if (!t.description.isExclusive) return contains(t.description.processes, p.id) ? kAudioSystemObject : 0;
    // For an exclusive tap the list names the processes it spares, and without a device it
    // silences nobody.
    if (t.device == kAudioNoObject || contains(t.description.processes, p.id)) return kAudioNoObject;
    // This program's own process counts as playing to every device, because its sound arrives
    // through aggregate devices and not through p.devices.
    return p.described.isSelf || contains(p.devices, t.device) ? t.device : kAudioNoObject;
}

// Merges all muting taps: one tap that silences a process everywhere is enough, and several on the
// same device leave one entry. Processes that nothing silences are absent from the map.
std::map<AudioObjectID, Impl::Mute> Impl::muteState() const {
    std::map<AudioObjectID, Mute> state;
    for (const auto& [tid, t] : taps) {
        if (!isMuting(t)) continue;
        for (const auto& [pid, p] : processes) {
            const AudioObjectID on = silencedOn(t, p);
            if (on == kAudioNoObject) continue;
            Mute& mute = state[pid];
            if (on == kAudioSystemObject)
                mute.everywhere = true;
            else if (!contains(mute.on, on))
                mute.on.push_back(on);
        }
    }
    return state;
}

// Rewrites the flags of every process, silenced or not, so a mute ends with the next cycle after
// its tap goes or stops muting.
void Impl::computeMutes() {
    const auto state = muteState();
    for (auto& [id, p] : processes) {
        const auto it = state.find(id);
        p.mutedEverywhere = it != state.end() && it->second.everywhere;
        p.mutedOn = it != state.end() ? it->second.on : std::vector<AudioObjectID>{};
    }
}

// ---------------------------------------------------------------------- the mixer

namespace {

// Sums stereo blocks into `dst`: the first one is copied, later ones are added.
struct StereoSum {
    float* dst;
    std::uint32_t frames;
    // While true, `dst` may still hold an earlier cycle's sound. The first block overwrites it,
    // and finish() must be called to clear it when no block came.
    bool empty = true;
    void add(const float* src) {
        if (empty)
            std::memcpy(dst, src, sizeof(float) * 2 * frames);
        else
            simulation::addInto(dst, src, std::size_t(2) * frames);
        empty = false;
    }
    // Channels 0 and 1 of a device buffer with `c` channels (a mono device on both).
    void addDevice(const float* src, std::uint32_t c) {
        if (c == 2) return add(src);
        if (c == 0) return;
        if (empty) std::memset(dst, 0, sizeof(float) * 2 * frames);
        for (std::uint32_t f = 0; f < frames; ++f) {
            dst[2 * f] += src[f * c];
            // With six channels, frame 10 takes samples 60 and 61; a mono device gives its one
            // sample to both sides.
            dst[2 * f + 1] += src[f * c + (c > 1 ? 1 : 0)];
        }
        empty = false;
    }
    void finish() {
        if (empty) std::memset(dst, 0, sizeof(float) * 2 * frames);
    }
};

}  // namespace

// Mutes are not consulted here: a silenced process is still heard by the taps that cover it.
void Impl::fillTap(Tap& t) {
    StereoSum sum{t.buffer.data(), frames};
    const auto& desc = t.description;
    if (!desc.isExclusive) {
        for (AudioObjectID pid : desc.processes) {
            const Process* p = process(pid);
            if (!p) continue;
            if (p->described.isSelf) {
                // Own sound comes from `ownPrevious`, since this cycle's is written only after the
                // procedures have run, and they need the taps filled first.
                for (const auto& [did, d] : devices)
                    if (!d.isAggregate && d.alive) sum.addDevice(d.ownPrevious.data(), d.channels);
            } else if (p->active) {
                sum.add(p->block.data());
            }
        }
    } else if (const Device* d = device(t.device); d && d->alive) {
        // Everything playing to the tapped device counts except the listed processes. If the
        // device is gone, this is skipped and the tap delivers silence.
        for (const auto& [pid, p] : processes) {
            if (contains(desc.processes, pid)) continue;
            if (p.described.isSelf)
                sum.addDevice(d->ownPrevious.data(), d->channels);
            else if (p.active && contains(p.devices, t.device))
                sum.add(p.block.data());
        }
    }
    sum.finish();
    // Mono is the average of both sides, still stored as a stereo block: 0.8 and 0.2 become 0.5 on
    // each.
    if (desc.isMono)
        for (std::uint32_t f = 0; f < frames; ++f)
            t.buffer[2 * f] = t.buffer[2 * f + 1] = 0.5f * (t.buffer[2 * f] + t.buffer[2 * f + 1]);
}

// Puts a tap's stereo block into one input stream's buffers.
void Impl::feed(IOSide& side, const IOSide::StreamBuffers& s, const float* stereo) {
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
        // Channels beyond the second are silent, and a mono stream gets the left side only, not a
        // mix of both.
        for (std::uint32_t f = 0; f < frames; ++f)
            for (std::uint32_t c = 0; c < s.channels; ++c) side.setSample(s, f, c, c < 2 ? stereo[2 * f + c] : 0.0f);
    }
}

// Adds one output stream's buffers into the device it writes to.
void Impl::drain(const IOSide& side, const IOSide::StreamBuffers& s) {
    const Stream& st = streams.at(s.stream);
    Device* target = device(st.targetDevice);
    if (!target || !target->alive || s.channels == 0) return;
    const std::uint32_t tc = target->channels;
    float* dst = target->ownOutput.data();
    // A single NaN or infinity would otherwise spoil the device's running sum of squares and reach
    // the taps through `ownPrevious`.
    auto clean = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    if (s.interleaved && s.channels == tc && st.targetChannel == 0) {
        const float* src = static_cast<const float*>(side.layout[s.firstBuffer].data);
        for (std::uint32_t i = 0; i < frames * tc; ++i) dst[i] += clean(src[i]);
        return;
    }
    // A stereo stream with target channel 2 fills channels 2 and 3 of a four-channel device; on a
    // three-channel one its second channel is dropped.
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

void Impl::play(Device& d) {
    const std::uint32_t c = d.channels;
    if (c == 0) return;
    float* mix = d.mix.data();
    bool empty = true;
    auto add = [&](const float* src) {  // src has the device's channels
        if (empty)
            std::memcpy(mix, src, sizeof(float) * frames * c);
        else
            simulation::addInto(mix, src, std::size_t(frames) * c);
        empty = false;
    };
    for (const auto& [pid, p] : processes) {
        if (!p.active || p.described.isSelf || !contains(p.devices, d.id) ||
            p.mutedEverywhere || contains(p.mutedOn, d.id))
            continue;
        const float* b = p.block.data();
        if (c == 2) {
            add(b);
            continue;
        }
        // The loops below add, so the mix must be cleared first; this also leaves channels above
        // the second silent unless own output fills them.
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
    // Own sound was gathered by drain() in the device's own channel layout, so it is added whole.
    // It plays also when there is no own process object.
    const Process* own = process(self);
    if (!own || !(own->mutedEverywhere || contains(own->mutedOn, d.id))) add(d.ownOutput.data());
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
        // A main volume of 0.5 and a channel volume of 0.8 give 0.4. From the third channel on,
        // only the main volume applies.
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
    // Copies the running totals instead of adding, as the loop above never touches the second
    // entry of a mono device.
    if (c == 1) {
        d.peak[1] = d.peak[0];
        d.sumSquares[1] = d.sumSquares[0];
    }
    // A ring of interleaved stereo frames: once `captureFull` is set, the oldest frame sits at
    // `captureAt`.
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
    // This cycle's own sound becomes what taps hear next cycle. The whole buffer is cleared, not
    // just this cycle's frames, because drain() adds to it and the next cycle may be longer.
    d.ownPrevious.swap(d.ownOutput);
    std::memset(d.ownOutput.data(), 0, sizeof(float) * d.ownOutput.size());
}

// ---------------------------------------------------------------------- the cycle

namespace {

constexpr std::uint32_t missOneIn = 50;  // how often a device misses a cycle when cycles are missed

std::uint64_t hostNanoseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

// Prepares under the lock, runs the procedures without it, then mixes under it again. The world
// can therefore change while procedures run, and the last part must allow for that.
void Impl::runCycle(simulation::IORunner& runner, const Choices& choice) {
    std::vector<simulation::IOJob> jobs;
    {
        std::lock_guard lock(mutex);
        if (choice.varyingFrames) {
            // With a capacity of 512 and no minimum set, `least` is 256 and the count falls
            // between 256 and 512 inclusive.
            const std::uint32_t least = std::clamp<std::uint32_t>(
                cycleSpec.minimumFrames == 0 ? capacity / 2 : cycleSpec.minimumFrames, 1, capacity);
            frames = least + static_cast<std::uint32_t>(random() % (capacity - least + 1));
        } else {
            frames = capacity;
        }
        const std::uint64_t start = sampleTime;
        for (auto& [id, p] : processes) {
            // On or off is decided once, for the cycle's first sample. An inactive process keeps
            // its old block, so readers must test `active` first.
            p.active = !p.exited && !p.described.isSelf && p.generator->isOn(start);
            if (p.active) p.generator->render(p.block.data(), frames);
        }
        computeMutes();
        for (auto& [id, t] : taps) fillTap(t);

        const std::uint64_t host = hostNanoseconds();
        const double period = 1e9 * frames / rate;
        for (AudioObjectID id : deviceOrder) {
            Device& d = devices.at(id);
            if (!d.alive || !d.running()) continue;
            // No job means that the device's procedures skip this cycle's input and add no output;
            // hardware devices still play the processes.
            if (choice.missedCycles && random() % missOneIn == 0) continue;  // missed under load
            d.in.setFrames(frames);
            d.out.setFrames(frames);
            // input: the taps' sound; streams without a source (microphones) are silent
            for (const auto& s : d.in.streams) {
                auto it = taps.find(streams.at(s.stream).sourceTap);
                if (it != taps.end()) {
                    feed(d.in, s, it->second.buffer.data());
                } else {
                    // Interleaved streams have one buffer, others one per channel. The sizes
                    // cleared are those setFrames() has just set.
                    const std::uint32_t count = s.interleaved ? (s.channels ? 1 : 0) : s.channels;
                    for (std::uint32_t b = 0; b < count; ++b)
                        std::memset(d.in.layout[s.firstBuffer + b].data, 0, d.in.layout[s.firstBuffer + b].dataByteSize);
                }
            }
            simulation::IOJob job;
            job.device = id;
            // The list is fixed here, so a procedure started or stopped while the lock is released
            // is taken into account from the next cycle.
            for (const auto& io : d.ioProcs)
                if (io.running) job.calls.push_back({io.id, io.proc, io.clientData});
            job.in = &d.in;
            job.out = &d.out;
            job.now = AudioTimeStamp{static_cast<double>(start), host};
            job.inputTime = job.outputTime = job.now;
            // At sample 48000 with 480 frames, input is stamped 47520 and output 48960. The host
            // time is kept from wrapping below zero.
            if (choice.distinctTimestamps) {
                // Captured a buffer ago; played after this buffer and one more of safety.
                job.inputTime = AudioTimeStamp{static_cast<double>(start) - frames,
                                               host - std::min<std::uint64_t>(host, std::uint64_t(period))};
                job.outputTime = AudioTimeStamp{static_cast<double>(start) + 2.0 * frames, host + std::uint64_t(2 * period)};
            }
            // The job points into the device's buffers, so the device must stay in the map until
            // this is cleared.
            d.inFlight = true;
            jobs.push_back(std::move(job));
        }
    }

    runner.run(jobs);

    {
        std::lock_guard lock(mutex);
        for (const auto& job : jobs) {
            Device& d = devices.at(job.device);  // kept while in flight
            // Matched by id, as procedures may have come or gone while the lock was released.
            for (const auto& call : job.calls)
                for (auto& io : d.ioProcs)
                    if (io.id == call.id) ++io.calls;
            // Output for a device that died during the cycle is dropped, though its calls still
            // count.
            if (d.alive)
                for (const auto& s : d.out.streams) drain(d.out, s);
            d.inFlight = false;
        }
        // Comes after every drain(), so each hardware device has all aggregate output before it
        // plays, including devices that had no job.
        for (auto& [id, d] : devices)
            if (!d.isAggregate && d.alive) play(d);
        sampleTime += frames;
        ++cycle;
    }
    if (!jobs.empty()) ioIdle.notify_all();
}

void Impl::runRealtime() {
    using clock = std::chrono::steady_clock;
    const Choices choice = choices(true);
    // Lives as long as the loop, so device threads are reused between cycles and joined on return.
    simulation::IORunner runner(choice.deviceThreads);
    auto next = clock::now();
    while (realtime.load()) {
        runCycle(runner, choice);
        std::uint32_t ran = 0;
        {
            std::lock_guard lock(mutex);
            ran = frames;
        }
        const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(ran / rate));
        next += period;
        const auto now = clock::now();
        if (choice.missedCycles && now > next + period) {
            // Fell behind by more than a cycle: the cycles that were due are gone, as on a
            // real server under load; time moves on without them.
            const auto behind = static_cast<std::uint64_t>((now - next) / period);
            // With a 10 ms period and a lag of 35 ms, three cycles are skipped: sample time moves
            // on by three blocks, `next` by 30 ms, and the following cycle starts at once.
            std::lock_guard lock(mutex);
            sampleTime += behind * ran;
            next += behind * period;
        } else if (now > next + 8 * period) {
            next = now;  // fell far behind: do not try to catch up
        }
        std::unique_lock lock(wakeMutex);
        // Returns at once when `next` has passed, so smaller lags are made up by cycles run back
        // to back.
        wake.wait_until(lock, next, [this] { return !realtime.load(); });
    }
}

}  // namespace tonlark
