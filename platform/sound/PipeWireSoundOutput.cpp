/*
 * Plays mono float samples through a PipeWire stream. start builds a Connection, connects it and
 * blocks until the server has accepted the stream, a failure arrives or the time is up; only a
 * connection that succeeded is kept in connection_. From then on onProcess pulls samples from the
 * render procedure on the data thread, while stream and core events arrive on the loop thread and
 * pass failures through tell to the dispatcher. stop mutes late failures first and then takes the
 * connection down.
 */
#include "platform/sound/PipeWireSoundOutput.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <utility>

namespace tonlark {
namespace {

// Shared by all outputs of the process, so pw_init runs once however many of them start.
std::once_flag pipeWireInit;

}  // namespace

// One start's connection: its own loop thread, context, core and stream. Everything but the
// render procedure runs on the loop thread under its lock; the render runs on the context's
// real-time data thread, which the context joins when it is destroyed.
struct PipeWireSoundOutput::Connection {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    spa_hook streamListener{};

    SoundRender render;
    std::function<void(std::string)> onFailure;
    MainDispatcher dispatcher;
    // Main thread only: false once the output was stopped, so a failure told late changes nothing.
    std::shared_ptr<bool> current = std::make_shared<bool>(true);

    // Loop thread (or the main thread holding the loop's lock).
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
    std::string streamError;
    // Set by onCoreError and read by the waiting loop in start, which treats it as having no
    // server.
    bool coreLost = false;
    bool started = false;  // start has returned true: what fails now is told to the owner
    // Limits a connection to one report: an error is often followed by a disconnect, and the owner
    // should hear only the first.
    bool told = false;

    // Wakes start from its timed wait so that it looks at the state again. Passing false means the
    // loop thread does not wait for an acknowledgement.
    void signal() { pw_thread_loop_signal(loop, false); }

    // Before started is set, failures are dropped here because start returns them itself. The
    // posted work holds copies of the flag and the callback, not the Connection, so it may run
    // after the Connection is destroyed.
    void tell(std::string text) {
        if (!started || told || !dispatcher) return;
        told = true;
        dispatcher([current = current, onFailure = onFailure, text = std::move(text)] {
            if (*current && onFailure) onFailure(text);
        });
    }

    static void onProcess(void* data) {
        auto* self = static_cast<Connection*>(data);
        // No free buffer means this cycle is skipped; a buffer that was taken is always queued
        // again below, even if it could not be filled.
        pw_buffer* b = pw_stream_dequeue_buffer(self->stream);
        if (!b) return;
        spa_data& d = b->buffer->datas[0];
        if (d.data && d.chunk) {
            // maxsize is in bytes and a mono frame is one float. A buffer of 8192 bytes holds 2048
            // frames; if 1024 are requested, 1024 are rendered and the chunk size becomes 4096. A
            // request of 0 means no hint, so the whole buffer is filled.
            std::size_t frames = d.maxsize / sizeof(float);
            if (b->requested > 0) frames = std::min<std::size_t>(frames, b->requested);
            auto* out = static_cast<float*>(d.data);
            // Silence first, so frames the render does not write are not left over from an earlier
            // cycle.
            std::fill_n(out, frames, 0.0f);
            self->render(out, frames);
            d.chunk->offset = 0;
            d.chunk->stride = sizeof(float);
            d.chunk->size = std::uint32_t(frames * sizeof(float));
        }
        pw_stream_queue_buffer(self->stream, b);
    }

    static void onStreamState(void* data, pw_stream_state, pw_stream_state state, const char* error) {
        auto* self = static_cast<Connection*>(data);
        self->state = state;
        if (state == PW_STREAM_STATE_ERROR) {
            self->streamError = error ? error : "";
            self->tell("The sound output failed" + (self->streamError.empty() ? std::string(".") : ": " + self->streamError + "."));
        } else if (state == PW_STREAM_STATE_UNCONNECTED) {
            // tell ignores this while the stream is still being set up and while close takes it
            // down, as started is false in both cases.
            self->tell("The sound output was disconnected.");
        }
        self->signal();
    }

    static void onCoreError(void* data, std::uint32_t id, int, int res, const char* message) {
        auto* self = static_cast<Connection*>(data);
        // Only errors on the core itself mean the connection is lost; those about other objects
        // are left alone here.
        if (id != PW_ID_CORE || res >= 0) return;
        self->coreLost = true;
        if (res == -EPIPE) {
            self->tell("The sound server went away.");
        } else {
            self->tell(std::string("The sound server failed: ") + (message ? message : "unknown error") + ".");
        }
        self->signal();
    }

    static constexpr pw_stream_events streamEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = onStreamState;
        e.process = onProcess;
        return e;
    }();

    static constexpr pw_core_events coreEvents = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.error = onCoreError;
        return e;
    }();

    // Takes everything down; after it returns, neither the render nor any event runs again.
    void close() {
        if (loop) {
            pw_thread_loop_lock(loop);
            // Cleared under the loop's lock, so nothing that happens during the teardown is
            // reported as a failure.
            started = false;
            if (stream) {
                // The listener goes before the stream, so destroying the stream sends no state
                // change back into this object.
                spa_hook_remove(&streamListener);
                pw_stream_destroy(stream);
                stream = nullptr;
            }
            if (core) {
                spa_hook_remove(&coreListener);
                pw_core_disconnect(core);
                core = nullptr;
            }
            pw_thread_loop_unlock(loop);
            // The lock must be released first: stopping joins the loop thread, which needs the
            // lock to finish.
            pw_thread_loop_stop(loop);
        }
        // The context was made on this loop, so it has to go before the loop is destroyed. The
        // pointers are reset along the way, which lets the destructor call close again after stop
        // has done so.
        if (context) pw_context_destroy(context);  // joins the data thread
        context = nullptr;
        if (loop) pw_thread_loop_destroy(loop);
        loop = nullptr;
    }

    ~Connection() { close(); }
};

PipeWireSoundOutput::PipeWireSoundOutput(Options options) : options_(std::move(options)) {}

PipeWireSoundOutput::~PipeWireSoundOutput() { stop(); }

bool PipeWireSoundOutput::start(double sampleRate, SoundRender render, std::function<void(std::string)> onFailure,
                                std::string& error) {
    // Already running: the new rate and callbacks are ignored.
    if (connection_) return true;
    noServer_ = false;
    // The limits also keep the conversion to a 32-bit integer below in range. NaN and infinity are
    // caught by isfinite.
    if (!std::isfinite(sampleRate) || sampleRate < 1 || sampleRate > 1e6 || !render) {
        error = "The sound output does not take this rate.";
        return false;
    }
    const auto rate = std::uint32_t(std::lround(sampleRate));
    std::call_once(pipeWireInit, [] { pw_init(nullptr, nullptr); });

    auto c = std::make_unique<Connection>();
    c->render = std::move(render);
    c->onFailure = std::move(onFailure);
    c->dispatcher = options_.dispatcher;
    c->loop = pw_thread_loop_new("tonlark-sound", nullptr);
    if (c->loop) {
        // The real-time configuration gives the stream a data thread of its own.
        c->context = pw_context_new(pw_thread_loop_get_loop(c->loop),
                                    pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    }
    // A loop that could not be made leaves the context null too, so this test covers all three
    // failures. Returning destroys the Connection, which frees what was made so far.
    if (!c->context || pw_thread_loop_start(c->loop) != 0) {
        error = "The sound output could not be set up.";
        return false;
    }

    // Held from here until start succeeds or fails, because the loop thread is already running and
    // the objects below may only be touched under its lock.
    pw_thread_loop_lock(c->loop);
    // Unlocks before destroying the Connection, since close stops the loop thread and would wait
    // forever with the lock still held here. noServer tells the owner whether trying another kind
    // of output makes sense.
    const auto fail = [&](std::string reason, bool noServer) {
        pw_thread_loop_unlock(c->loop);
        error = std::move(reason);
        noServer_ = noServer;
        c.reset();
        return false;
    };
    c->core = pw_context_connect(c->context,
                                 pw_properties_new(PW_KEY_APP_NAME, options_.applicationName.c_str(), PW_KEY_APP_ID,
                                                   options_.applicationID.c_str(), nullptr),
                                 0);
    if (!c->core) return fail("No PipeWire sound server answers.", true);
    pw_core_add_listener(c->core, &c->coreListener, &Connection::coreEvents, c.get());

    // Asks for cycles of 1024 frames, written as a fraction of a second: 1024/48000 is about 21
    // ms.
    const std::string latency = "1024/" + std::to_string(rate);
    pw_properties* props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, options_.role.c_str(),
        PW_KEY_MEDIA_NAME, options_.mediaName.c_str(), PW_KEY_APP_NAME, options_.applicationName.c_str(),
        PW_KEY_NODE_NAME, options_.nodeName.c_str(), PW_KEY_NODE_DESCRIPTION, options_.description.c_str(),
        PW_KEY_NODE_LATENCY, latency.c_str(), nullptr);
    // The stream takes ownership of props, so they are not freed here, even on failure.
    c->stream = pw_stream_new(c->core, options_.nodeName.c_str(), props);
    if (!c->stream) return fail("The sound server refused the stream.", false);
    pw_stream_add_listener(c->stream, &c->streamListener, &Connection::streamEvents, c.get());

    std::uint8_t buffer[512];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof buffer);
    spa_audio_info_raw info{};
    // Must match onProcess, which counts one float per frame and sets the stride to that size.
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = rate;
    info.channels = 1;
    info.position[0] = SPA_AUDIO_CHANNEL_MONO;
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    // MAP_BUFFERS gives onProcess a data pointer it can write to; RT_PROCESS makes it run on the
    // data thread instead of the loop thread.
    const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    if (pw_stream_connect(c->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0)
        return fail("The sound server refused the stream.", false);

    // The server has taken the stream once it reports it paused (then streaming, once linked).
    timespec deadline{};
    // An absolute deadline, so wakeups for intermediate states do not extend the total wait.
    pw_thread_loop_get_time(c->loop, &deadline, std::int64_t(options_.timeoutSeconds * 1e9));
    while (c->state != PW_STREAM_STATE_PAUSED && c->state != PW_STREAM_STATE_STREAMING) {
        if (c->coreLost) return fail("No PipeWire sound server answers.", true);
        if (c->state == PW_STREAM_STATE_ERROR)
            return fail("The sound server refused the stream" +
                            (c->streamError.empty() ? std::string(".") : ": " + c->streamError + "."),
                        false);
        // The wait releases the loop's lock while it sleeps, which is what lets the callbacks run
        // and change the state.
        if (pw_thread_loop_timed_wait_full(c->loop, &deadline) != 0)
            return fail("The sound server did not answer in time.", false);
    }
    // Set under the same lock as the last state check, so a later failure is either seen by the
    // loop above or told to the owner.
    c->started = true;
    pw_thread_loop_unlock(c->loop);
    connection_ = std::move(c);
    return true;
}

void PipeWireSoundOutput::stop() {
    if (!connection_) return;
    *connection_->current = false;
    // The flag is cleared before this, so a failure already queued by the dispatcher finds it
    // false and does not call the owner.
    connection_->close();
    connection_.reset();
}

std::uint32_t PipeWireSoundOutput::nodeID() const {
    if (!connection_) return 0;
    pw_thread_loop_lock(connection_->loop);
    // An id not yet assigned by the server is reported as 0, the same as when no stream is
    // running.
    const std::uint32_t id = connection_->stream ? pw_stream_get_node_id(connection_->stream) : SPA_ID_INVALID;
    pw_thread_loop_unlock(connection_->loop);
    return id == SPA_ID_INVALID ? 0 : id;
}

}  // namespace tonlark
