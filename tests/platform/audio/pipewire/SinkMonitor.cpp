/*
 * Captures what a sink plays as stereo float samples on a PipeWire thread loop of its own, and
 * keeps running figures that test code reads from another thread. The constructor connects,
 * listens to the registry and opens the capture stream; from then on the callbacks fill Impl. The
 * sample figures are guarded by Impl's mutex, the maps of nodes, targets and drivers by the thread
 * loop's lock, which the loop holds while it runs callbacks. measure() and since() reset separate
 * figures, so neither disturbs the other.
 */
#include "platform/audio/pipewire/SinkMonitor.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/extensions/profiler.h>
#include <pipewire/impl-module.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/profiler.h>
#include <spa/pod/iter.h>
#include <spa/pod/parser.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tonlark::testing {

// Callbacks get this object's address as their data and the hooks are linked into PipeWire's lists
// in place, so it must not move while the loop runs; the unique_ptr keeps it put.
struct SinkMonitor::Impl {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_stream* stream = nullptr;
    spa_hook registryListener{}, streamListener{}, metadataListener{}, profilerListener{};
    pw_proxy* metadata = nullptr;
    pw_proxy* profiler = nullptr;
    // The driver each node ran under in the last cycle the server's profiler reported it in.
    std::map<std::uint32_t, std::uint32_t> drivers;
    // Keyed by global id, with an empty string for a node that announced no name. Touch it only in
    // loop callbacks or under the loop lock.
    std::map<std::uint32_t, std::string> nodes;
    std::map<std::uint32_t, std::string> targets;

    std::mutex mutex;
    // The window of measure(), which clears these three. The squares are summed in double so that
    // small samples still count in a long window.
    std::array<float, 2> peak{};
    std::array<double, 2> squares{};
    std::size_t frames = 0;
    // The current and the longest run of quiet frames (both channels under the quiet level).
    std::size_t quietRun = 0, longestQuiet = 0;
    // The highest sample since the last reset, and how many frames were louder than the loud level.
    float loudest = 0;
    std::size_t loudFrames = 0;
    // About -40 dB below full scale.
    static constexpr float quietLevel = 0.01f;

    static void onProcess(void* data) {
        auto* self = static_cast<Impl*>(data);
        // Null means no buffer is ready, so there is nothing to hand back either.
        pw_buffer* b = pw_stream_dequeue_buffer(self->stream);
        if (!b) return;
        const spa_data& d = b->buffer->datas[0];
        if (d.data && d.chunk) {
            const auto* samples = static_cast<const float*>(SPA_PTROFF(d.data, d.chunk->offset, void));
            // A frame is two 4-byte floats, hence 8 bytes: a chunk of 8192 bytes holds 1024
            // frames. This relies on the format the constructor asks for.
            const std::size_t n = d.chunk->size / 8;
            std::lock_guard lock(self->mutex);
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c) {
                    const float s = samples[2 * i + c];
                    self->peak[c] = std::max(self->peak[c], std::fabs(s));
                    self->loudest = std::max(self->loudest, std::fabs(s));
                    self->squares[c] += double(s) * s;
                }
            for (std::size_t i = 0; i < n; ++i) {
                // Both channels must be quiet for a frame to extend the run. The run lives in
                // Impl, so a gap that spans buffers counts as one: 300 quiet frames ending one
                // buffer and 200 starting the next give 500.
                if (std::fabs(samples[2 * i]) < quietLevel && std::fabs(samples[2 * i + 1]) < quietLevel) {
                    self->longestQuiet = std::max(self->longestQuiet, ++self->quietRun);
                } else {
                    self->quietRun = 0;
                }
                // A frame counts once, even if both channels are loud.
                if (std::fabs(samples[2 * i]) > loudLevel || std::fabs(samples[2 * i + 1]) > loudLevel)
                    ++self->loudFrames;
            }
            self->frames += n;
        }
        // Buffers go back even when they held no data; otherwise the stream would run out of them.
        pw_stream_queue_buffer(self->stream, b);
    }

    // Follows "target.object" in the metadata: a value sets the subject's target, a null value
    // removes it, and a null key clears all of the subject's properties, the target included.
    static int onProperty(void* data, std::uint32_t subject, const char* key, const char*, const char* value) {
        auto* self = static_cast<Impl*>(data);
        if (key && std::string(key) == "target.object") {
            if (value)
                self->targets[subject] = value;
            else
                self->targets.erase(subject);
        } else if (!key) {
            self->targets.erase(subject);
        }
        return 0;
    }

    // One profile: blocks of one driver's cycles, each the driver and then its followers.
    static void onProfile(void* data, const spa_pod* pod) {
        auto* self = static_cast<Impl*>(data);
        if (!spa_pod_is_struct(pod)) return;
        const void* body = SPA_POD_BODY_CONST(pod);
        const std::uint32_t size = SPA_POD_BODY_SIZE(pod);
        for (auto* object = static_cast<const spa_pod*>(body); spa_pod_is_inside(body, size, object);
             object = static_cast<const spa_pod*>(spa_pod_next(object))) {
            if (!spa_pod_is_object_type(object, SPA_TYPE_OBJECT_Profiler)) continue;
            // Starts anew for each object, so a follower is never credited to the driver of an
            // earlier block.
            std::uint32_t driver = SPA_ID_INVALID;
            const auto* profile = reinterpret_cast<const spa_pod_object*>(object);
            for (const spa_pod_prop* prop = spa_pod_prop_first(&profile->body);
                 spa_pod_prop_is_inside(&profile->body, profile->pod.size, prop); prop = spa_pod_prop_next(prop)) {
                if (prop->key != SPA_PROFILER_driverBlock && prop->key != SPA_PROFILER_followerBlock) continue;
                spa_pod_parser parser;
                spa_pod_frame frame;
                std::int32_t id = 0;
                spa_pod_parser_pod(&parser, &prop->value);
                // Only the struct's first field, the node's id, is needed; a block that does not
                // parse is skipped.
                if (spa_pod_parser_push_struct(&parser, &frame) < 0 || spa_pod_parser_get_int(&parser, &id) < 0)
                    continue;
                // A driver is recorded as its own driver. A driver block for 40 followed by
                // followers 52 and 61 gives 40, 52 and 61 all mapped to 40.
                if (prop->key == SPA_PROFILER_driverBlock) driver = static_cast<std::uint32_t>(id);
                if (driver != SPA_ID_INVALID) self->drivers[static_cast<std::uint32_t>(id)] = driver;
            }
        }
    }

    static void onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                         const spa_dict* props) {
        auto* self = static_cast<Impl*>(data);
        if (std::string(type) == PW_TYPE_INTERFACE_Node) {
            const char* name = props ? spa_dict_lookup(props, PW_KEY_NODE_NAME) : nullptr;
            self->nodes[id] = name ? name : "";
        }
        // Binds the first profiler announced and ignores later ones.
        if (std::string(type) == PW_TYPE_INTERFACE_Profiler && !self->profiler) {
            self->profiler =
                static_cast<pw_proxy*>(pw_registry_bind(self->registry, id, type, PW_VERSION_PROFILER, 0));
            // The listener keeps a pointer to this table, so it has to outlive the call; hence
            // static.
            static const pw_profiler_events events = [] {
                pw_profiler_events e{};
                e.version = PW_VERSION_PROFILER_EVENTS;
                e.profile = onProfile;
                return e;
            }();
            if (self->profiler) pw_proxy_add_object_listener(self->profiler, &self->profilerListener, &events, self);
        }
        if (std::string(type) == PW_TYPE_INTERFACE_Metadata && !self->metadata) {
            const char* name = props ? spa_dict_lookup(props, PW_KEY_METADATA_NAME) : nullptr;
            // Other metadata objects are passed over, leaving the slot free until the default one
            // appears.
            if (name && std::string(name) == "default") {
                self->metadata = static_cast<pw_proxy*>(
                    pw_registry_bind(self->registry, id, type, PW_VERSION_METADATA, 0));
                static const pw_metadata_events events = [] {
                    pw_metadata_events e{};
                    e.version = PW_VERSION_METADATA_EVENTS;
                    e.property = onProperty;
                    return e;
                }();
                pw_proxy_add_object_listener(self->metadata, &self->metadataListener, &events, self);
            }
        }
    }

    // The server forgets the targets of an object that goes away.
    static void onGlobalRemove(void* data, std::uint32_t id) {
        static_cast<Impl*>(data)->nodes.erase(id);
        static_cast<Impl*>(data)->targets.erase(id);
    }
};

SinkMonitor::SinkMonitor(const std::string& sinkName) : impl_(std::make_unique<Impl>()) {
    pw_init(nullptr, nullptr);
    Impl& i = *impl_;
    i.loop = pw_thread_loop_new("test-monitor", nullptr);
    i.context = pw_context_new(pw_thread_loop_get_loop(i.loop), nullptr, 0);
    // The client side of the profiler's protocol.
    pw_context_load_module(i.context, PW_EXTENSION_MODULE_PROFILER, nullptr, nullptr);
    pw_thread_loop_start(i.loop);
    // The loop thread is already running, so the lock holds back its callbacks until the setup
    // below is complete.
    pw_thread_loop_lock(i.loop);
    i.core = pw_context_connect(i.context, nullptr, 0);
    if (!i.core) {
        // The exception must not leave the lock held.
        pw_thread_loop_unlock(i.loop);
        throw std::runtime_error("the monitor cannot connect");
    }
    i.registry = pw_core_get_registry(i.core, PW_VERSION_REGISTRY, 0);
    static const pw_registry_events registryEvents = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = Impl::onGlobal;
        e.global_remove = Impl::onGlobalRemove;
        return e;
    }();
    // The server answers with one global event per existing object, but only after the lock is
    // released, so the name lists may still be empty just after construction.
    pw_registry_add_listener(i.registry, &i.registryListener, &registryEvents, &i);

    // Capturing the sink makes the stream record the sink's output instead of a microphone. The
    // stream takes ownership of these properties.
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                                             PW_KEY_STREAM_CAPTURE_SINK, "true", PW_KEY_TARGET_OBJECT,
                                             sinkName.c_str(), PW_KEY_NODE_NAME, "test-monitor", nullptr);
    static const pw_stream_events streamEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.process = Impl::onProcess;
        return e;
    }();
    i.stream = pw_stream_new_simple(pw_thread_loop_get_loop(i.loop), "test-monitor", props, &streamEvents, &i);
    std::uint8_t buffer[1024];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, buffer, sizeof buffer);
    spa_audio_info_raw info{};
    // onProcess reads interleaved pairs of 32-bit floats, so the format and channel count must
    // change together with it.
    info.format = SPA_AUDIO_FORMAT_F32;
    info.channels = 2;
    info.rate = 48000;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod* params[1] = {spa_format_audio_raw_build(&b, SPA_PARAM_EnumFormat, &info)};
    // Mapped buffers give onProcess a data pointer it can read.
    pw_stream_connect(i.stream, PW_DIRECTION_INPUT, PW_ID_ANY,
                      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                      params, 1);
    pw_thread_loop_unlock(i.loop);
}

SinkMonitor::~SinkMonitor() {
    Impl& i = *impl_;
    pw_thread_loop_lock(i.loop);
    if (i.stream) pw_stream_destroy(i.stream);
    if (i.metadata) {
        // Hooks are unlinked before their proxy is destroyed, so none stays in a list that is
        // gone.
        spa_hook_remove(&i.metadataListener);
        pw_proxy_destroy(i.metadata);
    }
    if (i.profiler) {
        spa_hook_remove(&i.profilerListener);
        pw_proxy_destroy(i.profiler);
    }
    spa_hook_remove(&i.registryListener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(i.registry));
    pw_core_disconnect(i.core);
    pw_thread_loop_unlock(i.loop);
    // Stopping joins the loop thread, which needs the lock to finish, so the lock is released
    // first. The context goes only once no callback can run.
    pw_thread_loop_stop(i.loop);
    pw_context_destroy(i.context);
    pw_thread_loop_destroy(i.loop);
}

// Blocks the caller for the whole window. The mutex is free during the sleep so that onProcess can
// add to the cleared figures.
SinkMonitor::Level SinkMonitor::measure(double seconds) {
    Impl& i = *impl_;
    {
        std::lock_guard lock(i.mutex);
        i.peak = {};
        i.squares = {};
        i.frames = 0;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::lock_guard lock(i.mutex);
    Level level;
    level.peak = i.peak;
    level.frames = i.frames;
    // Root of the mean square: 480 frames at a steady 0.5 sum to 120, 120 / 480 is 0.25, and the
    // root is 0.5. Without frames the result is 0 rather than a division by zero.
    for (int c = 0; c < 2; ++c)
        level.rms[c] = i.frames ? float(std::sqrt(i.squares[c] / double(i.frames))) : 0.0f;
    return level;
}

SinkMonitor::Switch SinkMonitor::since(bool reset) {
    Impl& i = *impl_;
    std::lock_guard lock(i.mutex);
    const Switch heard{i.longestQuiet, i.loudest, i.loudFrames};
    if (reset) {
        // The current run is cleared too, so a gap under way at the reset counts only from here
        // on.
        i.longestQuiet = i.quietRun = i.loudFrames = 0;
        i.loudest = 0;
    }
    return heard;
}

// Empty until a profile has mentioned the node.
std::optional<std::uint32_t> SinkMonitor::driverOf(std::uint32_t node) {
    Impl& i = *impl_;
    pw_thread_loop_lock(i.loop);
    const auto it = i.drivers.find(node);
    const auto driver = it == i.drivers.end() ? std::nullopt : std::optional(it->second);
    pw_thread_loop_unlock(i.loop);
    return driver;
}

double SinkMonitor::waitForPeak(float threshold, bool below, double limit, double window) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const Level level = measure(window);
        const float loudest = std::max(level.peak[0], level.peak[1]);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A window without frames has a peak of 0 and would pass for silence, so it decides
        // nothing. The time includes the whole window, which sets the resolution of the answer.
        if (level.frames > 0 && (below ? loudest < threshold : loudest >= threshold)) return elapsed;
        // Checked after the level, so at least one window is measured and the wait can overrun the
        // limit by about one window.
        if (elapsed > limit) return -1;
    }
}

std::vector<std::string> SinkMonitor::nodeNames() {
    Impl& i = *impl_;
    pw_thread_loop_lock(i.loop);
    std::vector<std::string> names;
    for (const auto& [id, name] : i.nodes) names.push_back(name);
    pw_thread_loop_unlock(i.loop);
    return names;
}

// Ordered by node id; node 42 aimed at "speakers" reads "42=speakers".
std::vector<std::string> SinkMonitor::streamTargets() {
    Impl& i = *impl_;
    pw_thread_loop_lock(i.loop);
    std::vector<std::string> out;
    for (const auto& [id, target] : i.targets) out.push_back(std::to_string(id) + "=" + target);
    pw_thread_loop_unlock(i.loop);
    return out;
}

}  // namespace tonlark::testing
