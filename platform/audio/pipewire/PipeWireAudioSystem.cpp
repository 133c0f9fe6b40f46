/*
 * Presents a PipeWire server as numbered audio objects with properties and listeners, and lets
 * sessions hear or take over the sound of processes. Registry events fill a mirror of the server's
 * objects; `changed` derives devices, processes and routes from it, reports the differences to
 * listeners and keeps running sessions linked. The loop lock guards this state, while the data
 * thread exchanges atomics with it. A session is created, given an IO procedure and then started;
 * a controlling one draws streams into a private sink while its filter plays them to the output.
 * When the connection breaks, sessions lapse and reconnecting begins.
 */
#include "platform/audio/pipewire/PipeWireAudioSystem.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/filter.h>
#include <pipewire/pipewire.h>
#include <pipewire/stream.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/audio/raw.h>
#include <spa/param/props.h>
#include <spa/pod/builder.h>
#include <spa/pod/iter.h>
#include <spa/utils/json.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "platform/audio/AudioPropertyValue.h"
#include "platform/audio/pipewire/PipeWireCycle.h"
#include "platform/audio/pipewire/PipeWireIdentity.h"

namespace tonlark {

namespace Sel = AudioSelector;
namespace Code = AudioStatusCode;

namespace {

// The library's invalid id doubles as "no node" here. A filter reports this same value until the
// server has given it a node, so one comparison covers both cases.
constexpr std::uint32_t noNode = SPA_ID_INVALID;
// A session takes one IO procedure at a time, so one fixed number serves as its id; the start,
// stop and destroy calls compare against it.
constexpr std::uint32_t ioProcNumber = 1;

// The library is initialised once per process, however many systems are connected.
std::once_flag pipeWireInit;

const char* sinkClass = "Audio/Sink";
const char* playbackClass = "Stream/Output/Audio";

// Reads the decimal number at the start of a property, so "42abc" gives 42. A missing key, an
// empty value and a value without digits give nothing, which lets callers tell an absent id from a
// real 0.
std::optional<std::int64_t> number(const PipeWireProps& props, const char* key) {
    const auto it = props.find(key);
    if (it == props.end() || it->second.empty()) return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(it->second.c_str(), &end, 10);
    if (end == it->second.c_str()) return std::nullopt;
    return value;
}

// A missing key and an empty value look the same to the caller: both give an empty string.
std::string text(const PipeWireProps& props, const char* key) {
    const auto it = props.find(key);
    return it == props.end() ? std::string{} : it->second;
}

// Adds and overwrites but removes nothing, so what the registry announced about an object stays
// when a later info event leaves it out. A null value is kept as an empty string.
void merge(PipeWireProps& props, const spa_dict* dict) {
    if (dict == nullptr) return;
    const spa_dict_item* item;
    spa_dict_for_each(item, dict) props[item->key] = item->value ? item->value : "";
}

// The "name" member of a JSON object such as {"name":"speakers"}.
std::optional<std::string> jsonName(const char* value) {
    if (value == nullptr) return std::nullopt;
    // The first iterator stands on the whole text, the second inside the object. Text that is not
    // an object gives no name.
    spa_json it[2];
    spa_json_init(&it[0], value, std::strlen(value));
    if (spa_json_enter_object(&it[0], &it[1]) <= 0) return std::nullopt;
    char key[64];
    while (spa_json_get_string(&it[1], key, sizeof key) > 0) {
        char name[1024];
        if (std::strcmp(key, "name") == 0) {
            if (spa_json_get_string(&it[1], name, sizeof name) > 0) return std::string(name);
            return std::nullopt;
        }
        // The value of another key has to be stepped over, or the next read would take it for a
        // key: in {"a":"name","name":"x"} the first "name" is a value.
        const char* skipped;
        if (spa_json_next(&it[1], &skipped) <= 0) break;
    }
    return std::nullopt;
}

AudioStreamDescription dspFormat(double rate) { return AudioStreamDescription::float32(rate, 2, false); }

// The name prefix is how nodes made by this class are told from the rest. It keeps them out of the
// device list and out of the streams that can be tapped, and it also finds targets that an earlier
// run left behind.
bool isPrivateName(const std::string& name) { return name.starts_with(PipeWireAudioSystem::privateNodePrefix); }

// Makes the part of a node name that sets a session apart: the process id, a count within the
// process, and eight characters of a fresh UUID for the case that the system reuses the process
// id. The counter is atomic because several systems, each with its own lock, may share it.
std::string newToken() {
    static std::atomic<unsigned> counter{0};
    return std::to_string(::getpid()) + "." + std::to_string(++counter) + "." + makeAudioUUID().substr(0, 8);
}

}  // namespace

// The connection, the mirror and the sessions. Event handlers run on the loop's thread with its
// lock held and public calls take the same lock, but a wait gives it up for a while. Handlers can
// therefore add and remove entries during a wait, so a pointer to a `Global` has to be looked up
// again after one.
struct PipeWireAudioSystem::Impl {
    // ------------------------------------------------------------------ the server's objects
    struct Global {
        // The object's events deliver the `Global` itself, so it needs its own way back to the
        // rest of the state.
        Impl* impl = nullptr;
        std::uint32_t id = 0;
        std::string type;
        PipeWireProps props;
        // Null for the types that are followed by their registry properties alone, and when
        // binding failed.
        pw_proxy* proxy = nullptr;
        // Linked into the proxy's listener list, so it must be removed before this struct is
        // freed; `dropProxy` does that.
        spa_hook objectListener{};
        std::string state;  // nodes
        std::vector<float> channelVolumes;
        // Stays false until a volume array with at least one channel has come. Code that looks for
        // the loudest channel relies on this, as it needs an element to point at.
        bool hasVolumes = false;
        // Keyed by subject and key. Subject 0 carries settings of the whole server, such as the
        // default sink; other subjects are the ids of objects, such as a stream with a target.
        std::map<std::pair<std::uint32_t, std::string>, std::string> metadata;  // metadata
        std::string metadataName;

        bool isNode() const { return type == PW_TYPE_INTERFACE_Node; }
        std::string mediaClass() const { return text(props, PW_KEY_MEDIA_CLASS); }
        std::string nodeName() const { return text(props, PW_KEY_NODE_NAME); }
    };

    enum class Kind { device, deviceStream, process, tap, aggregate, aggregateInput, aggregateOutput };
    // What an object number stands for. Sinks and processes are made and removed by `changed` as
    // the graph moves; taps and sessions live from their create call to their destroy call.
    struct Object {
        Kind kind = Kind::device;
        std::uint32_t node = noNode;  // devices and their streams
        std::int32_t pid = 0;         // processes
        // The device of a device's stream, or the session of a session's input or output stream;
        // other kinds have no owner.
        AudioObjectID owner = kAudioNoObject;
    };

    // The process ids are copied when the tap is made, so a program that quits and comes back
    // under another id is not recognised as the same one.
    struct Tap {
        ProcessTapDescription description;
        std::vector<std::int32_t> pids;  // the tapped processes, or with `exclusive` the ones left alone
        bool exclusive = false;
    };

    // One session: a filter that runs the IO procedure and, when it controls, a private sink that
    // holds the streams. The library keeps its address as listener data, so it lives behind a
    // unique_ptr and must not be freed before `dropNodes` has removed the listeners.
    struct Aggregate {
        Impl* impl = nullptr;
        AudioObjectID id = kAudioNoObject;
        AudioObjectID inputStream = kAudioNoObject, outputStream = kAudioNoObject;
        AggregateDeviceDescription description;
        AudioObjectID tap = kAudioNoObject;
        bool control = false;
        AudioObjectID output = kAudioNoObject;
        // Fixed when the session is made. The id finds the output's links and ports in the mirror,
        // the name serves as the target for streams that are sent back.
        std::uint32_t outputNode = noNode;
        std::string outputName;
        std::string nodeName;
        std::string sinkName;
        // The private sink: a stream of ours that the session manager sees as a sink. It follows
        // the graph it is linked into and never drives; what it receives is dropped, since the
        // filter reads the processes' streams themselves.
        pw_stream* sink = nullptr;
        spa_hook sinkListener{};
        // Set from the stream's IO event and read in its process callback; null while the library
        // has given no position.
        std::atomic<const spa_io_position*> sinkPosition{nullptr};
        std::atomic<std::uint32_t> sinkDriver{SPA_ID_INVALID};
        pw_filter* filter = nullptr;
        spa_hook filterListener{};
        void* inPorts[2]{};
        void* outPorts[2]{};
        std::vector<std::pair<pw_proxy*, std::uint32_t>> links;  // with the link's global once known
        // The port pairs already asked for. `follow` runs on each change of the graph and goes
        // over the same streams again, and this set keeps it from making a second link, which
        // would double the sound.
        std::set<std::pair<std::uint32_t, std::uint32_t>> linked;  // (from port, to port)
        // The streams pointed at the private sink, and those pointed back at the output. Both are
        // remembered so that exactly these targets can be removed when the session stops.
        std::set<std::uint32_t> moved, sentBack;
        // Taking streams: their targets are set (false while the filter is first linked to them).
        bool moving = true;
        // Giving the streams back: nothing is taken meanwhile, and these are the streams given.
        bool handingBack = false;
        std::vector<std::uint32_t> returning;
        bool hasProc = false;
        // Set before the first link is made and cleared before the last one goes. In between,
        // `changed` keeps the session linked and the loss of one of its own links makes it lapse.
        bool started = false;
        std::uint64_t startedAt = 0;  // monotonic nanoseconds
        // Being torn down by us: the removals of its nodes and links are our own.
        bool closing = false;
        // One of its nodes or links was removed by someone else, or the server went away: it no
        // longer does what it was made for, and only waits to be destroyed.
        bool lapsed = false;
        std::set<std::uint32_t> ownLinks;  // the globals of the links that carry its sound
        PipeWireCycle cycle;
    };

    // ------------------------------------------------------------------ state (under the loop lock)
    Options options;
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook coreListener{}, registryListener{};
    // The recent answers to syncs, by number. A list is kept because pings, connection steps and
    // round trips share one connection, and a waiter must not take another's answer for its own.
    std::deque<int> doneSeqs;
    // No live connection: the server went away (or a reconnection has not finished yet).
    bool lost = false;
    // The error the server last reported since the current step began: its negative error
    // number and its message.
    int serverError = 0;
    std::string serverErrorMessage;
    AudioServerState serverState = AudioServerState::answering;
    pw_properties* coreProps = nullptr;  // what each connection announces
    // Reconnecting: a timer on the loop, the attempts made since the loss, and the round trips
    // that finish a new connection (the objects, then their details).
    spa_source* reconnectTimer = nullptr;
    bool coreBroken = false;  // the connection failed and waits to be taken down
    unsigned reconnectAttempts = 0;
    int connectSeq = -1;
    int connectStage = 0;
    // The server's liveliness: a sync sent now and then; one unanswered for too long, or a
    // round trip of ours that timed out, means it is not answering.
    spa_source* pingTimer = nullptr;
    int pingSeq = -1;
    std::uint64_t pingSentAt = 0;
    std::vector<AudioObjectID> lapsedNow;  // to report

    std::map<std::uint32_t, std::unique_ptr<Global>> globals;
    Global* defaultMetadata = nullptr;
    Global* settingsMetadata = nullptr;

    // Numbers go upwards and are not handed out again, so a number that a caller kept after its
    // object went finds nothing instead of a newcomer.
    AudioObjectID nextID = 100;
    std::map<AudioObjectID, Object> objects;
    std::map<std::uint32_t, AudioObjectID> deviceByNode;
    // The order of appearance, which the node map does not keep. This list is what callers get,
    // and comparing it with the last one reported shows whether devices came or went.
    std::vector<AudioObjectID> deviceOrder;
    std::map<std::int32_t, AudioObjectID> processByPid;
    std::vector<AudioObjectID> processOrder;
    std::map<AudioObjectID, Tap> taps;
    std::map<AudioObjectID, std::unique_ptr<Aggregate>> aggregates;
    DesktopEntryIndex desktopEntries;
    const std::int32_t ownPid = static_cast<std::int32_t>(::getpid());
    // Remembered per process, a negative answer included, because the identity is asked for
    // repeatedly. The entry goes with the process, as its id may later belong to another program.
    std::map<std::int32_t, std::optional<std::string>> flatpakIDs;

    struct Listener {
        AudioObjectID object;
        AudioPropertyAddress address;
        AudioPropertyListenerBlock block;
    };
    std::vector<Listener> listeners;
    // While this is empty, changes are still worked out and noted as seen, but nobody is told.
    AudioMainDispatcher dispatcher;

    // What was last reported, to tell what changed.
    struct Seen {
        std::vector<AudioObjectID> devices, processes;
        AudioObjectID defaultOutput = kAudioNoObject;
        // Zero means that no rate has been read yet, so that the first reading is not reported as
        // a change.
        double rate = 0;
        std::map<AudioObjectID, std::vector<float>> volumes;
        std::map<AudioObjectID, std::uint32_t> running;
        std::map<AudioObjectID, std::vector<AudioObjectID>> processDevices;
        AudioServerState serverState = AudioServerState::answering;
    } seen;
    // Set while `changed` works. A nested call then wakes the waiters and returns, so the lists
    // being compared are not altered halfway.
    bool refreshing = false;

    // ------------------------------------------------------------------ waiting
    void signal() { pw_thread_loop_signal(loop, false); }

    static std::uint64_t monotonicNanoseconds() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
    }

    // Waits for the server's answer, at most `seconds`. A server that is known not to answer is
    // not waited for, and one that does not answer in time is marked as not answering.
    template <typename Predicate>
    bool waitUntil(Predicate predicate, double seconds) {
        // A condition that already holds succeeds at once, even without a connection, and is not
        // counted as a round trip.
        if (predicate()) return true;
        if (lost || core == nullptr || serverState == AudioServerState::notAnswering) return false;
        const std::uint64_t started = monotonicNanoseconds();
        timespec deadline{};
        // The deadline is a fixed point in time. Each event wakes the wait, and a relative timeout
        // would start afresh each time, so a busy graph could stretch it without end.
        pw_thread_loop_get_time(loop, &deadline, static_cast<std::int64_t>(seconds * 1e9));
        while (!predicate()) {
            if (lost) return false;
            // Waiting gives up the lock, which is what lets the loop's thread run the handlers
            // that make the condition true.
            if (pw_thread_loop_timed_wait_full(loop, &deadline) != 0) {
                // The answer may come together with the timeout, so the condition gets a last look
                // before the server is marked as not answering.
                if (predicate()) break;
                setServerState(AudioServerState::notAnswering);
                changed();
                return false;
            }
        }
        noteRoundTrip(monotonicNanoseconds() - started);
        return true;
    }

    bool roundtrip(double seconds) {
        if (lost || core == nullptr) return false;
        // The server handles requests in order, so once this sync is answered, the requests sent
        // before it have been handled and the events they caused have arrived.
        const int seq = pw_core_sync(core, PW_ID_CORE, 0);
        return waitUntil([&] { return std::find(doneSeqs.begin(), doneSeqs.end(), seq) != doneSeqs.end(); },
                         seconds);
    }
    // The round trips of calls made after connecting.
    bool roundtrip() { return roundtrip(options.roundTripSeconds); }

    // How long the waits for the server took, for diagnostics.
    std::uint64_t roundTrips = 0, roundTripNanoseconds = 0, longestRoundTripNanoseconds = 0;
    void noteRoundTrip(std::uint64_t nanoseconds) {
        ++roundTrips;
        roundTripNanoseconds += nanoseconds;
        longestRoundTripNanoseconds = std::max(longestRoundTripNanoseconds, nanoseconds);
    }

    void setServerState(AudioServerState state) { serverState = state; }

    // ------------------------------------------------------------------ events
    static void onCoreDone(void* data, std::uint32_t id, int seq) {
        auto* self = static_cast<Impl*>(data);
        if (id != PW_ID_CORE) return;
        self->doneSeqs.push_back(seq);
        // Old answers are dropped to keep the list short. A waiter is woken by each answer and
        // looks right away, so it does not need a long history.
        if (self->doneSeqs.size() > 64) self->doneSeqs.pop_front();
        // Even a late answer to a ping shows that the server is back, so the state returns to
        // answering here, including after a round trip that timed out.
        if (seq == self->pingSeq) {
            self->pingSeq = -1;
            if (self->serverState == AudioServerState::notAnswering) {
                self->setServerState(AudioServerState::answering);
                self->changed();
            }
        }
        if (seq == self->connectSeq) self->advanceConnection();
        self->signal();
    }

    static void onCoreError(void* data, std::uint32_t id, int, int res, const char* message) {
        auto* self = static_cast<Impl*>(data);
        // Keeps the last failure for `statusText`. Calls that change something reset the number
        // first, so that an old failure is not blamed on a new step.
        if (res < 0) {
            self->serverError = res;
            self->serverErrorMessage = message ? message : "";
        }
        if (id == PW_ID_CORE && res == -EPIPE && !self->coreBroken) {
            // Set at once rather than when the connection is taken down: the signal below wakes
            // the waiters, and this makes them give up instead of waiting out their time.
            self->lost = true;
            self->coreBroken = true;
            self->signal();
            // The connection is taken down outside its own event.
            timespec soon{0, 1};
            // One nanosecond rather than zero, because a zero time would disarm the timer.
            if (self->reconnectTimer) pw_loop_update_timer(self->mainLoop(), self->reconnectTimer, &soon, nullptr, false);
        }
    }

    static constexpr pw_core_events coreEvents = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.done = onCoreDone;
        e.error = onCoreError;
        return e;
    }();

    static void onNodeInfo(void* data, const pw_node_info* info) {
        auto* g = static_cast<Global*>(data);
        merge(g->props, info->props);
        // Kept as text; a process or device counts as running when this reads "running".
        g->state = pw_node_state_as_string(info->state);
        g->impl->changed();
    }

    static void onNodeParam(void* data, int, std::uint32_t id, std::uint32_t, std::uint32_t, const spa_pod* param) {
        auto* g = static_cast<Global*>(data);
        if (id != SPA_PARAM_Props || param == nullptr) return;
        const spa_pod_prop* prop = spa_pod_find_prop(param, nullptr, SPA_PROP_channelVolumes);
        if (prop == nullptr) return;
        float volumes[SPA_AUDIO_MAX_CHANNELS];
        const std::uint32_t n = spa_pod_copy_array(&prop->value, SPA_TYPE_Float, volumes, SPA_AUDIO_MAX_CHANNELS);
        // An empty array leaves the earlier volumes in place, which keeps the rule that known
        // volumes have at least one channel.
        if (n == 0) return;
        g->channelVolumes.assign(volumes, volumes + n);
        g->hasVolumes = true;
        g->impl->changed();
    }

    static constexpr pw_node_events nodeEvents = [] {
        pw_node_events e{};
        e.version = PW_VERSION_NODE_EVENTS;
        e.info = onNodeInfo;
        e.param = onNodeParam;
        return e;
    }();

    static void onClientInfo(void* data, const pw_client_info* info) {
        auto* g = static_cast<Global*>(data);
        merge(g->props, info->props);
        g->impl->changed();
    }

    static constexpr pw_client_events clientEvents = [] {
        pw_client_events e{};
        e.version = PW_VERSION_CLIENT_EVENTS;
        e.info = onClientInfo;
        return e;
    }();

    static int onMetadataProperty(void* data, std::uint32_t subject, const char* key, const char*,
                                  const char* value) {
        auto* g = static_cast<Global*>(data);
        // A null key clears what is stored for the subject, a null value removes one entry. Our
        // own target changes also come back this way, so the mirror is updated here and not where
        // they are sent.
        if (key == nullptr) {
            std::erase_if(g->metadata, [&](const auto& entry) { return entry.first.first == subject; });
        } else if (value == nullptr) {
            g->metadata.erase({subject, key});
        } else {
            g->metadata[{subject, key}] = value;
        }
        g->impl->changed();
        return 0;
    }

    static constexpr pw_metadata_events metadataEvents = [] {
        pw_metadata_events e{};
        e.version = PW_VERSION_METADATA_EVENTS;
        e.property = onMetadataProperty;
        return e;
    }();

    static void onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                         const spa_dict* props) {
        auto* self = static_cast<Impl*>(data);
        auto g = std::make_unique<Global>();
        g->impl = self;
        g->id = id;
        g->type = type;
        merge(g->props, props);
        if (g->isNode()) {
            const std::string mediaClass = g->mediaClass();
            // Sinks and playback streams are bound, because their state and later property changes
            // matter. Other nodes are known from what the registry said when they appeared.
            if (mediaClass == sinkClass || mediaClass == playbackClass) {
                g->proxy = static_cast<pw_proxy*>(pw_registry_bind(self->registry, id, type, PW_VERSION_NODE, 0));
                if (g->proxy) {
                    // The listener gets the address of the `Global`. Moving the unique_ptr into
                    // the map below does not change that address.
                    pw_proxy_add_object_listener(g->proxy, &g->objectListener, &nodeEvents, g.get());
                    if (mediaClass == sinkClass) {
                        std::uint32_t ids[] = {SPA_PARAM_Props};
                        // The subscription brings the present volumes first and then each change,
                        // without asking again. Playback streams have no use for it, as volumes
                        // are shown for devices.
                        pw_node_subscribe_params(reinterpret_cast<pw_node*>(g->proxy), ids, 1);
                    }
                }
            }
        } else if (g->type == PW_TYPE_INTERFACE_Link) {
            // Checked while the link is new: once it is known as the session's own, its removal by
            // someone else can be recognised.
            self->noteOwnLink(*g);
        } else if (g->type == PW_TYPE_INTERFACE_Client) {
            g->proxy = static_cast<pw_proxy*>(pw_registry_bind(self->registry, id, type, PW_VERSION_CLIENT, 0));
            if (g->proxy) pw_proxy_add_object_listener(g->proxy, &g->objectListener, &clientEvents, g.get());
        } else if (g->type == PW_TYPE_INTERFACE_Metadata) {
            g->metadataName = text(g->props, PW_KEY_METADATA_NAME);
            if (g->metadataName == "default" || g->metadataName == "settings") {
                g->proxy =
                    static_cast<pw_proxy*>(pw_registry_bind(self->registry, id, type, PW_VERSION_METADATA, 0));
                if (g->proxy) {
                    pw_proxy_add_object_listener(g->proxy, &g->objectListener, &metadataEvents, g.get());
                    (g->metadataName == "default" ? self->defaultMetadata : self->settingsMetadata) = g.get();
                }
            }
        }
        self->globals[id] = std::move(g);
        // Comes after the insertion, because the gates look for links in the mirror, and before
        // `changed`, so that the sound does not wait for the larger update.
        self->settleGates();
        self->changed();
    }

    static void onGlobalRemove(void* data, std::uint32_t id) {
        auto* self = static_cast<Impl*>(data);
        auto it = self->globals.find(id);
        if (it == self->globals.end()) return;
        Global* g = it->second.get();
        // These two point into the entry that is about to be freed, so they have to be cleared
        // first. Until a new metadata object appears, targets are not written and the rate falls
        // back to its default.
        if (g == self->defaultMetadata) self->defaultMetadata = nullptr;
        if (g == self->settingsMetadata) self->settingsMetadata = nullptr;
        // Someone else removed a node or link of a session: the session has lapsed.
        for (auto& [device, a] : self->aggregates) {
            if (a->closing || a->lapsed) continue;
            // A node is matched by name. The private sink's name is empty for a session that only
            // listens, and it must then be left out, or a node without a name would match it.
            const bool node = g->isNode() && (g->nodeName() == a->nodeName ||
                                              (!a->sinkName.empty() && g->nodeName() == a->sinkName));
            // Links count only while the session runs, since stopping it removes them on purpose.
            if (node || (a->started && a->ownLinks.contains(id))) self->lapse(*a);
        }
        // The server reuses ids: what our sessions remember of this object goes with it, and a
        // target we gave it must not catch the next object of that id.
        for (auto& [device, a] : self->aggregates) {
            a->ownLinks.erase(id);
            if (a->moved.erase(id)) self->clearTarget(id, a->sinkName);
            if (a->sentBack.erase(id)) self->clearTarget(id, a->outputName);
            std::erase_if(a->linked, [&](const auto& pair) { return pair.first == id || pair.second == id; });
        }
        self->dropProxy(*g);
        self->globals.erase(it);
        self->settleGates();
        self->changed();
    }

    static constexpr pw_registry_events registryEvents = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = onGlobal;
        e.global_remove = onGlobalRemove;
        return e;
    }();

    // ------------------------------------------------------------------ the connection
    pw_loop* mainLoop() const { return pw_thread_loop_get_loop(loop); }

    // Connects to the server and starts listening to it; false when no server is there.
    bool attachCore() {
        // The library takes ownership of the properties it is given. The copy keeps the original
        // for the next connection.
        core = pw_context_connect(context, pw_properties_copy(coreProps), 0);
        if (!core) return false;
        pw_core_add_listener(core, &coreListener, &coreEvents, this);
        registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
        if (!registry) {
            detachCore();
            return false;
        }
        pw_registry_add_listener(registry, &registryListener, &registryEvents, this);
        return true;
    }

    void detachCore() {
        // The registry goes before the connection it belongs to, and each listener before its
        // object, so that no event arrives during the teardown. Calling this with nothing attached
        // does no harm.
        if (registry) {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
            registry = nullptr;
        }
        if (core) {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
            core = nullptr;
        }
    }

    // A session's hold on the server goes: its filter, its private sink and its links.
    void detachAggregate(Aggregate& a) {
        // The procedure must be out of the way first: the data thread still uses the ports and
        // buffers of the filter that is destroyed at the end.
        halt(a);
        for (auto& [proxy, id] : a.links) pw_proxy_destroy(proxy);
        a.links.clear();
        a.linked.clear();
        a.ownLinks.clear();
        // The targets are forgotten without being removed, as there is no server left to tell.
        // What a new server still holds is cleared once the connection is complete.
        a.moved.clear();
        a.sentBack.clear();
        dropNodes(a);
    }

    // A session's filter and private sink go from the server.
    void dropNodes(Aggregate& a) {
        // The listener goes before its object, so that destroying a node cannot call back into a
        // session that is on its way out. Pointers are cleared, which lets this run on a session
        // that was only half built.
        if (a.filter) {
            spa_hook_remove(&a.filterListener);
            pw_filter_destroy(a.filter);
            a.filter = nullptr;
        }
        if (a.sink) {
            spa_hook_remove(&a.sinkListener);
            pw_stream_destroy(a.sink);
            a.sink = nullptr;
        }
    }

    void lapse(Aggregate& a) {
        // Lapsing happens once, however many nodes and links disappear together, so listeners hear
        // of it a single time. The nodes stay until the session is destroyed or the connection
        // goes.
        if (a.lapsed) return;
        a.lapsed = true;
        // The streams find their own way to the output again: the filter must not play them too.
        a.cycle.audible.store(false, std::memory_order_release);
        // Reported by the next run of `changed`, which callers must see to.
        lapsedNow.push_back(a.id);
    }

    // The server went away: every session lapses, every object of the server goes as an
    // unplugged device would, and reconnecting begins.
    void serverLost() {
        if (!core) return;
        lost = true;
        // Sessions are taken apart while the connection still exists, because destroying their
        // links and nodes needs it. Then follow the bound objects and at last the connection
        // itself.
        for (auto& [id, a] : aggregates) {
            lapse(*a);
            detachAggregate(*a);
        }
        for (auto& [id, g] : globals) dropProxy(*g);
        globals.clear();
        defaultMetadata = settingsMetadata = nullptr;
        detachCore();
        doneSeqs.clear();
        pingSeq = connectSeq = -1;
        connectStage = 0;
        setServerState(AudioServerState::stopped);
        // With an empty mirror this removes the devices and the other processes and tells the
        // listeners. This program's own process object stays.
        changed();
        reconnectAttempts = 0;
        armReconnect();
    }

    // Waits of 0.5, 1, 2 and 4 seconds, then every 5 seconds.
    void armReconnect() {
        static constexpr double waits[] = {0.5, 1, 2, 4};
        const double wait = reconnectAttempts < std::size(waits) ? waits[reconnectAttempts] : 5.0;
        const auto nanoseconds = static_cast<std::int64_t>(wait * 1e9);
        // A single shot, split into seconds and nanoseconds: 0.5 seconds becomes {0, 500000000}. A
        // failed attempt arms it again with the next wait.
        timespec value{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
        pw_loop_update_timer(mainLoop(), reconnectTimer, &value, nullptr, false);
    }

    static void onReconnectTimer(void* data, std::uint64_t) {
        auto* self = static_cast<Impl*>(data);
        // The timer has two jobs. After a broken connection it first fires to take that connection
        // down, away from the connection's own event; later firings try to connect.
        if (self->coreBroken) {
            self->coreBroken = false;
            self->serverLost();
            return;
        }
        // A firing that comes when a connection is already there, or being completed, is ignored.
        if (!self->lost || self->core) return;
        if (!self->attachCore()) {
            ++self->reconnectAttempts;
            self->armReconnect();
            return;
        }
        self->connectStage = 1;
        self->connectSeq = pw_core_sync(self->core, PW_ID_CORE, 0);
    }

    // A new connection is complete once the objects and then their details have come.
    void advanceConnection() {
        // The first answer means that the registry has listed its objects, and their handlers have
        // asked for details meanwhile. A second sync, sent after those requests, is answered once
        // the details have come. Until then `lost` stays true and round trips are refused.
        if (connectStage == 1) {
            connectStage = 2;
            connectSeq = pw_core_sync(core, PW_ID_CORE, 0);
            return;
        }
        connectStage = 0;
        connectSeq = -1;
        // Nothing from here on may wait for an answer. This runs in an event handler on the loop's
        // thread, which has to return before the next answer can be read.
        lost = false;
        reconnectAttempts = 0;
        // Every private sink of ours went with the old server.
        clearStaleTargets(false);
        setServerState(AudioServerState::answering);
        changed();
    }

    static void onPingTimer(void* data, std::uint64_t) {
        auto* self = static_cast<Impl*>(data);
        // While a connection is being completed, the silence of the server is left to those steps
        // and not judged here.
        if (self->lost || !self->core || self->connectStage != 0) return;
        const std::uint64_t now = monotonicNanoseconds();
        self->lapseUnusedSinks(now);
        // One ping is out at a time. With a tick each 100 ms and a limit of 300 ms, a ping sent at
        // 0 marks the server at the tick near 300 or 400 ms. After that the same ping stays open,
        // and its late answer brings the state back.
        if (self->pingSeq >= 0) {
            if (now - self->pingSentAt > notAnsweringNanoseconds &&
                self->serverState == AudioServerState::answering) {
                self->setServerState(AudioServerState::notAnswering);
                self->changed();
            }
            return;
        }
        self->pingSeq = pw_core_sync(self->core, PW_ID_CORE, 0);
        self->pingSentAt = now;
    }
    // A control session whose private sink the session manager has not taken up in time (none runs,
    // or it is stuck) cannot move its streams: it lapses rather than claim a control it never has.
    void lapseUnusedSinks(std::uint64_t now) {
        // While the server does not answer, a missing sink says nothing about the session manager.
        if (serverState != AudioServerState::answering) return;
        bool any = false;
        for (auto& [id, a] : aggregates) {
            // The check goes on for the whole run: a sink that had its ports and lost them after
            // the first two seconds makes the session lapse at the next tick.
            if (!a->control || !a->started || a->lapsed || a->closing || sinkReady(*a)) continue;
            // Counted from the start of the session: one started at 10.0 seconds is left alone at
            // 11.9 and lapses from 12.0 on.
            if (now - a->startedAt < unusedSinkNanoseconds) continue;
            lapse(*a);
            any = true;
        }
        if (any) changed();
    }
    static constexpr std::uint64_t unusedSinkNanoseconds = 2000000000;

    // Sooner than a session counts as stalled, so that a stopped server is told from a failed session.
    static constexpr std::uint64_t notAnsweringNanoseconds = 300000000;
    // Several pings' worth of time fits into the limit above, so a server that stops is noticed
    // soon after the limit is reached.
    static constexpr std::uint64_t pingPeriodNanoseconds = 100000000;

    // The listener has to go before the proxy and before the `Global` that holds it. Clearing the
    // pointer makes a second call harmless.
    void dropProxy(Global& g) {
        if (!g.proxy) return;
        spa_hook_remove(&g.objectListener);
        pw_proxy_destroy(g.proxy);
        g.proxy = nullptr;
    }

    // ------------------------------------------------------------------ the graph, read
    Global* global(std::uint32_t id) const {
        const auto it = globals.find(id);
        return it == globals.end() ? nullptr : it->second.get();
    }

    Global* nodeNamed(const std::string& name) const {
        for (const auto& [id, g] : globals)
            if (g->isNode() && g->nodeName() == name) return g.get();
        return nullptr;
    }

    const Object* object(AudioObjectID id) const {
        const auto it = objects.find(id);
        return it == objects.end() ? nullptr : &it->second;
    }

    double graphRate() const {
        if (settingsMetadata) {
            // A forced rate comes first, but reads 0 while none is forced. With "0" there and
            // "44100" as the plain rate the result is 44100; with neither, it is 48000.
            for (const char* key : {"clock.force-rate", "clock.rate"}) {
                const auto it = settingsMetadata->metadata.find({0u, key});
                if (it == settingsMetadata->metadata.end()) continue;
                const double rate = std::atof(it->second.c_str());
                if (rate > 0) return rate;
            }
        }
        return 48000;
    }

    std::int32_t pidOf(const Global& node) const {
        // The stream's own word comes first, then its client's, and last the process at the other
        // end of the client's connection. For a stream that reaches the server through a service
        // such as PulseAudio's, that last one can be the service's process. Zero means unknown.
        if (auto pid = number(node.props, PW_KEY_APP_PROCESS_ID)) return static_cast<std::int32_t>(*pid);
        if (auto client = number(node.props, PW_KEY_CLIENT_ID))
            if (const Global* c = global(static_cast<std::uint32_t>(*client))) {
                if (auto pid = number(c->props, PW_KEY_APP_PROCESS_ID)) return static_cast<std::int32_t>(*pid);
                if (auto pid = number(c->props, PW_KEY_SEC_PID)) return static_cast<std::int32_t>(*pid);
            }
        return 0;
    }

    // Our own filters and sinks are left out, so a session cannot tap another session or itself.
    bool isPlaybackStream(const Global& g) const {
        return g.isNode() && g.mediaClass() == playbackClass && !isPrivateName(g.nodeName());
    }

    std::vector<const Global*> streamsOf(std::int32_t pid) const {
        std::vector<const Global*> out;
        for (const auto& [id, g] : globals)
            if (isPlaybackStream(*g) && pidOf(*g) == pid) out.push_back(g.get());
        return out;
    }

    std::vector<const Global*> ports(std::uint32_t node, const char* direction) const {
        std::vector<const Global*> out;
        for (const auto& [id, g] : globals)
            if (g->type == PW_TYPE_INTERFACE_Port && number(g->props, PW_KEY_NODE_ID) == std::int64_t(node) &&
                text(g->props, PW_KEY_PORT_DIRECTION) == direction)
                out.push_back(g.get());
        return out;
    }

    // The two ports of a node's stereo side: channels FL and FR, or MONO for both; monitor ports
    // only when asked for.
    std::array<const Global*, 2> stereoPorts(std::uint32_t node, const char* direction, bool monitor) const {
        std::array<const Global*, 2> out{};
        for (const Global* port : ports(node, direction)) {
            const bool isMonitor = text(port->props, PW_KEY_PORT_MONITOR) == "true";
            // A sink's monitor ports are outputs as well and carry the same channel names, so they
            // have to be told apart before the channel is looked at.
            if (isMonitor != monitor) continue;
            const std::string channel = text(port->props, PW_KEY_AUDIO_CHANNEL);
            // The first fitting port wins. A mono stream's single port lands in both places and is
            // then linked to left and right; of a 5.1 sink the front pair is used. A side without
            // a port stays null, which `linkStereo` skips.
            if (channel == "FL" || channel == "MONO") out[0] = out[0] ? out[0] : port;
            if (channel == "FR" || channel == "MONO") out[1] = out[1] ? out[1] : port;
        }
        return out;
    }

    std::vector<std::uint32_t> linkedInputs(std::uint32_t outputNode) const {
        std::vector<std::uint32_t> out;
        for (const auto& [id, g] : globals) {
            if (g->type != PW_TYPE_INTERFACE_Link) continue;
            if (number(g->props, PW_KEY_LINK_OUTPUT_NODE) != std::int64_t(outputNode)) continue;
            if (auto in = number(g->props, PW_KEY_LINK_INPUT_NODE)) {
                const auto node = static_cast<std::uint32_t>(*in);
                // A stereo stream has one link per channel into the same sink, so the node is
                // listed once for both.
                if (std::find(out.begin(), out.end(), node) == out.end()) out.push_back(node);
            }
        }
        return out;
    }

    Aggregate* aggregateWithSink(std::uint32_t node) const {
        for (const auto& [id, a] : aggregates)
            if (!a->sinkName.empty())
                if (const Global* g = global(node); g && g->nodeName() == a->sinkName) return a.get();
        return nullptr;
    }

    std::uint32_t nodeIDOf(const std::string& name) const {
        const Global* g = nodeNamed(name);
        return g ? g->id : noNode;
    }

    // The devices a process's streams play to; a stream in one of our private sinks plays to the
    // device that sink is rendered to.
    std::vector<AudioObjectID> processDevices(std::int32_t pid) const {
        std::vector<AudioObjectID> out;
        auto add = [&](AudioObjectID d) {
            if (d != kAudioNoObject && std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
        };
        // What this program plays leaves through its filters, which do not count as playback
        // streams. Its devices are therefore taken from the control sessions that are running.
        if (pid == ownPid)
            for (const auto& [id, a] : aggregates)
                if (a->control && a->started) add(a->output);
        for (const Global* stream : streamsOf(pid))
            for (std::uint32_t node : linkedInputs(stream->id)) {
                if (auto it = deviceByNode.find(node); it != deviceByNode.end())
                    add(it->second);
                else if (const Aggregate* a = aggregateWithSink(node))
                    add(a->output);
            }
        return out;
    }

    bool processRunning(std::int32_t pid) const {
        // Decided by the control sessions alone; ordinary playback streams of this program are not
        // looked at.
        if (pid == ownPid) {
            for (const auto& [id, a] : aggregates)
                if (a->control && a->started) return true;
            return false;
        }
        for (const Global* stream : streamsOf(pid))
            if (stream->state == "running") return true;
        return false;
    }

    // Every stream of the process plays event sounds: media role "event", or "Notification" as
    // the PulseAudio service names the role of libcanberra's streams.
    bool playsOnlyEventSounds(std::int32_t pid) const {
        const auto streams = streamsOf(pid);
        // The empty case needs its own test, because `all_of` is true for an empty list and a
        // process without streams would count as playing event sounds.
        return !streams.empty() && std::all_of(streams.begin(), streams.end(), [](const Global* stream) {
            const std::string role = text(stream->props, PW_KEY_MEDIA_ROLE);
            return strcasecmp(role.c_str(), "event") == 0 || strcasecmp(role.c_str(), "notification") == 0;
        });
    }

    std::optional<std::string> processIdentity(std::int32_t pid) {
        const auto streams = streamsOf(pid);
        if (streams.empty()) return std::nullopt;
        // The first stream, in the order of node ids, speaks for the whole process.
        const Global& node = *streams.front();
        PipeWireProps client;
        if (auto c = number(node.props, PW_KEY_CLIENT_ID))
            if (const Global* g = global(static_cast<std::uint32_t>(*c))) client = g->props;
        auto flatpak = flatpakIDs.find(pid);
        if (flatpak == flatpakIDs.end()) flatpak = flatpakIDs.emplace(pid, flatpakApplicationID(pid)).first;
        return applicationIdentity(node.props, client, flatpak->second, desktopEntries);
    }

    AudioObjectID defaultOutput() const {
        if (!defaultMetadata) return kAudioNoObject;
        // Follows the name in the metadata to a node and from there to a device. A gap anywhere on
        // that way, or a default that is one of our private sinks, gives no device.
        const auto it = defaultMetadata->metadata.find({0u, "default.audio.sink"});
        if (it == defaultMetadata->metadata.end()) return kAudioNoObject;
        // The value is a small JSON object and not the bare name.
        const auto name = jsonName(it->second.c_str());
        if (!name) return kAudioNoObject;
        const Global* g = nodeNamed(*name);
        if (!g) return kAudioNoObject;
        const auto d = deviceByNode.find(g->id);
        return d == deviceByNode.end() ? kAudioNoObject : d->second;
    }

    // ------------------------------------------------------------------ the graph, followed
    AudioObjectID allocate(Object o) {
        const AudioObjectID id = nextID++;
        objects[id] = o;
        return id;
    }

    using Change = std::pair<AudioObjectID, AudioPropertyAddress>;

    // Brings our objects up to date with the server's and reports what changed.
    void changed() {
        // Waiters are woken even when the rest is skipped, because the mirror may have changed in
        // a way that fulfils their condition.
        signal();
        if (refreshing) return;
        refreshing = true;
        std::vector<Change> changes;
        const auto note = [&](AudioObjectID object, std::uint32_t selector, std::uint32_t scope = AudioScope::global,
                              std::uint32_t element = kAudioElementMain) {
            changes.push_back({object, {selector, scope, element}});
        };

        // Devices: the sinks that are not ours, in the order they appeared.
        std::set<std::uint32_t> sinks;
        for (const auto& [id, g] : globals)
            if (g->isNode() && g->mediaClass() == sinkClass && !isPrivateName(g->nodeName())) sinks.insert(id);
        for (auto it = deviceByNode.begin(); it != deviceByNode.end();) {
            if (sinks.contains(it->first)) {
                ++it;
                continue;
            }
            const AudioObjectID device = it->second;
            // Noted before the object goes. Listeners are matched by number and are not removed
            // with their object, so the one that waits for this still hears it.
            note(device, Sel::isAlive);
            objects.erase(device);
            // The device's stream has no life of its own. Left behind, it would point to a node id
            // that the server can give to something else.
            std::erase_if(objects, [&](const auto& o) {
                return o.second.kind == Kind::deviceStream && o.second.owner == device;
            });
            std::erase(deviceOrder, device);
            it = deviceByNode.erase(it);
        }
        // Several sinks that are new in one pass join in the order of their node ids.
        for (std::uint32_t node : sinks) {
            if (deviceByNode.contains(node)) continue;
            const AudioObjectID device = allocate({Kind::device, node, 0, kAudioNoObject});
            allocate({Kind::deviceStream, node, 0, device});
            deviceByNode[node] = device;
            deviceOrder.push_back(device);
        }
        if (deviceOrder != seen.devices) note(kAudioSystemObject, Sel::devices);
        seen.devices = deviceOrder;

        // Processes: one per process id with playback streams.
        // This program is a process too, as what it plays reaches the outputs through its filters.
        std::set<std::int32_t> pids{ownPid};
        for (const auto& [id, g] : globals)
            if (isPlaybackStream(*g))
                if (const std::int32_t pid = pidOf(*g); pid > 0) pids.insert(pid);
        for (auto it = processByPid.begin(); it != processByPid.end();) {
            if (pids.contains(it->first)) {
                ++it;
                continue;
            }
            objects.erase(it->second);
            std::erase(processOrder, it->second);
            flatpakIDs.erase(it->first);
            it = processByPid.erase(it);
        }
        for (std::int32_t pid : pids) {
            // A process keeps its object number for as long as it has a playback stream, even if
            // one stream is replaced by another between two passes.
            if (processByPid.contains(pid)) continue;
            const AudioObjectID process = allocate({Kind::process, noNode, pid, kAudioNoObject});
            processByPid[pid] = process;
            processOrder.push_back(process);
        }
        if (processOrder != seen.processes) note(kAudioSystemObject, Sel::processObjectList);
        seen.processes = processOrder;

        const AudioObjectID output = defaultOutput();
        if (output != seen.defaultOutput) note(kAudioSystemObject, Sel::defaultOutputDevice);
        seen.defaultOutput = output;

        const double rate = graphRate();
        // Devices have no rate of their own here: they run at the graph's, so one change is noted
        // for each object that shows a rate or a format.
        if (rate != seen.rate && seen.rate != 0) {
            for (const auto& [id, o] : objects) {
                if (o.kind == Kind::device || o.kind == Kind::aggregate) note(id, Sel::nominalSampleRate);
                if (o.kind == Kind::deviceStream || o.kind == Kind::aggregateInput ||
                    o.kind == Kind::aggregateOutput)
                    note(id, Sel::virtualFormat);
                if (o.kind == Kind::tap) note(id, Sel::tapFormat);
            }
        }
        seen.rate = rate;

        std::map<AudioObjectID, std::vector<float>> volumes;
        for (AudioObjectID device : deviceOrder) {
            const Global* g = global(objects[device].node);
            volumes[device] = g && g->hasVolumes ? g->channelVolumes : std::vector<float>{};
            // A device seen for the first time is not reported. For a known one, element 0 and
            // each channel are noted, so a stereo sink gives three changes, even if a single
            // channel moved.
            if (seen.volumes.contains(device) && seen.volumes[device] != volumes[device])
                for (std::uint32_t e = 0; e <= volumes[device].size(); ++e)
                    note(device, Sel::volumeScalar, AudioScope::output, e);
        }
        seen.volumes = std::move(volumes);

        std::map<AudioObjectID, std::uint32_t> running;
        std::map<AudioObjectID, std::vector<AudioObjectID>> devices;
        for (const auto& [pid, process] : processByPid) {
            // Worked out for each process on each pass, because a new link or a session's start
            // can change the answer without touching the process's own streams.
            running[process] = processRunning(pid) ? 1 : 0;
            devices[process] = processDevices(pid);
            if (seen.running.contains(process) && seen.running[process] != running[process])
                note(process, Sel::processIsRunningOutput);
            if (seen.processDevices.contains(process) && seen.processDevices[process] != devices[process])
                note(process, Sel::processDevices, AudioScope::output);
        }
        seen.running = std::move(running);
        seen.processDevices = std::move(devices);

        // Links and targets made here only send requests. Their effects arrive as later events and
        // bring another pass, so the mirror does not change while it is being walked.
        for (auto& [id, a] : aggregates)
            if (a->started) follow(*a);

        for (AudioObjectID aggregate : lapsedNow) note(aggregate, Sel::isAlive);
        lapsedNow.clear();
        if (serverState != seen.serverState) note(kAudioSystemObject, Sel::serverState);
        seen.serverState = serverState;

        // Cleared before the reports go out, so a change that they bring about is not skipped.
        refreshing = false;
        report(changes);
    }

    void report(const std::vector<Change>& changes) {
        if (changes.empty() || !dispatcher) return;
        struct Call {
            AudioPropertyListenerBlock block;
            AudioObjectID object;
            std::vector<AudioPropertyAddress> addresses;
        };
        std::vector<Call> calls;
        // The blocks are copied out of the list, and the calls run without reading it again. A
        // listener that is removed after this point can still receive a call that is already on
        // its way.
        for (const auto& listener : listeners) {
            std::vector<AudioPropertyAddress> addresses;
            // A global scope on either side matches any scope, but the element has to be the same:
            // a listener for element 0 of the volume is not called for element 1.
            for (const auto& [object, address] : changes)
                if (object == listener.object && address.selector == listener.address.selector &&
                    (listener.address.scope == address.scope || address.scope == AudioScope::global ||
                     listener.address.scope == AudioScope::global) &&
                    listener.address.element == address.element)
                    addresses.push_back(address);
            // One call per listener with its matching addresses together, so a listener for both
            // scopes of a property is not called twice for one pass.
            if (!addresses.empty()) calls.push_back({listener.block, listener.object, std::move(addresses)});
        }
        if (calls.empty()) return;
        dispatcher([calls = std::move(calls)] {
            for (const auto& call : calls) (*call.block)(call.object, call.addresses);
        });
    }

    // ------------------------------------------------------------------ taps and their filters
    void setTarget(std::uint32_t subject, const std::optional<std::string>& target) {
        // Without the metadata object nothing can be written and the request is dropped silently.
        // A target is a request to the session manager, which moves the stream in its own time;
        // the links show when it has done so.
        if (!defaultMetadata || !defaultMetadata->proxy) return;
        auto* metadata = reinterpret_cast<pw_metadata*>(defaultMetadata->proxy);
        if (target)
            pw_metadata_set_property(metadata, subject, "target.object", "Spa:String", target->c_str());
        else
            pw_metadata_set_property(metadata, subject, "target.object", nullptr, nullptr);
    }

    pw_proxy* link(std::uint32_t outputNode, std::uint32_t outputPort, std::uint32_t inputNode,
                   std::uint32_t inputPort) {
        pw_properties* props = pw_properties_new(nullptr, nullptr);
        pw_properties_setf(props, PW_KEY_LINK_OUTPUT_NODE, "%u", outputNode);
        pw_properties_setf(props, PW_KEY_LINK_OUTPUT_PORT, "%u", outputPort);
        pw_properties_setf(props, PW_KEY_LINK_INPUT_NODE, "%u", inputNode);
        pw_properties_setf(props, PW_KEY_LINK_INPUT_PORT, "%u", inputPort);
        // A link that does not linger goes away with the client that made it. If this program ends
        // abruptly, no tapped stream stays linked to a dead filter.
        pw_properties_set(props, PW_KEY_OBJECT_LINGER, "false");
        auto* proxy = static_cast<pw_proxy*>(
            pw_core_create_object(core, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
        pw_properties_free(props);
        return proxy;
    }

    // Links a pair of stereo ports into another, each pair at most once.
    void linkStereo(Aggregate& a, std::uint32_t fromNode, const std::array<const Global*, 2>& from,
                    std::uint32_t toNode, const std::array<const Global*, 2>& to) {
        for (int c = 0; c < 2; ++c) {
            if (!from[c] || !to[c]) continue;
            // The pair is noted before the link is made, so a link that could not be created is
            // not tried again on each change.
            if (!a.linked.insert({from[c]->id, to[c]->id}).second) continue;
            if (pw_proxy* proxy = link(fromNode, from[c]->id, toNode, to[c]->id)) a.links.push_back({proxy, noNode});
        }
    }

    std::uint32_t filterNode(const Aggregate& a) const {
        return a.filter ? pw_filter_get_node_id(a.filter) : noNode;
    }

    bool isExclusive(const Aggregate& a) const {
        const auto it = taps.find(a.tap);
        return it != taps.end() && it->second.exclusive;
    }

    std::vector<std::int32_t> tappedPids(const Aggregate& a) const {
        // A tap can be destroyed while a stopped session still refers to it. The session then has
        // no processes to follow.
        const auto it = taps.find(a.tap);
        return it == taps.end() ? std::vector<std::int32_t>{} : it->second.pids;
    }

    // A link that carries a control session's sound: its filter into the output.
    void noteOwnLink(const Global& link) {
        const auto from = number(link.props, PW_KEY_LINK_OUTPUT_NODE);
        const auto to = number(link.props, PW_KEY_LINK_INPUT_NODE);
        if (!from || !to) return;
        for (auto& [id, a] : aggregates) {
            if (!a->control || a->lapsed) continue;
            // Filter and output must both match. The links from the streams into the filter are
            // not counted, since they come and go with the streams.
            if (*from == std::int64_t(filterNode(*a)) && *to == std::int64_t(a->outputNode))
                a->ownLinks.insert(link.id);
        }
    }

    // Whether a node plays straight into another.
    bool linksTo(std::uint32_t from, std::uint32_t to) const {
        const auto inputs = linkedInputs(from);
        return std::find(inputs.begin(), inputs.end(), to) != inputs.end();
    }

    // No stream the session took plays to the output itself any more.
    bool letGo(const Aggregate& a) const {
        // A stream that has gone counts as let go, and so does an empty list. `settleGates`
        // therefore asks for at least one moved stream before it relies on this.
        return std::none_of(a.moved.begin(), a.moved.end(),
                            [&](std::uint32_t node) { return global(node) && linksTo(node, a.outputNode); });
    }

    // Every stream the session gives back plays to the output again, or is gone.
    bool takenBack(const Aggregate& a) const {
        // Works from `returning`, because handing back has already emptied the list of moved
        // streams when this is asked.
        return std::all_of(a.returning.begin(), a.returning.end(),
                           [&](std::uint32_t node) { return !global(node) || linksTo(node, a.outputNode); });
    }

    // A control session's filter is heard the moment the output lets go of its streams and falls
    // silent the moment the output takes them back: this runs on the registry's own event, ahead
    // of everything else it brings up to date.
    void settleGates() {
        for (auto& [id, a] : aggregates) {
            if (!a->control || !a->started || a->lapsed) continue;
            const bool audible = a->cycle.audible.load(std::memory_order_relaxed);
            // Each direction looks at one condition: while streams are handed back the gate can
            // only close, otherwise it can only open. An open gate is not closed here just because
            // a stream reappears at the output.
            if (a->handingBack) {
                if (audible && takenBack(*a)) a->cycle.audible.store(false, std::memory_order_release);
            } else if (!audible && a->moving && !a->moved.empty() && letGo(*a)) {
                a->cycle.audible.store(true, std::memory_order_release);
            }
        }
    }

    void tapStream(Aggregate& a, std::uint32_t stream, std::uint32_t filter) {
        linkStereo(a, stream, stereoPorts(stream, "out", false), filter, stereoPorts(filter, "in", false));
    }

    // Keeps a running tap complete: new streams of its processes are tapped too, and, in control,
    // streams that the session manager routes into our private sink uninvited are sent back.
    //
    // A control session's filter reads the streams it takes straight from their ports, linked
    // before the streams move, so that their sound never waits for the session manager's new
    // links: the filter stays silent while any of them still plays to the output, and is heard
    // from the cycle after the last one left it. The private sink only keeps the streams away
    // from the output; what it receives is dropped.
    void follow(Aggregate& a) {
        const std::uint32_t filter = filterNode(a);
        // A lapsed session must not take streams again, and one that hands them back would undo
        // its own work.
        if (filter == noNode || a.lapsed || a.handingBack) return;
        const auto pids = tappedPids(a);
        // A session that only listens adds its links next to the existing ones: the streams go on
        // playing to their output, and nothing is moved.
        if (!a.control) {
            for (std::int32_t pid : pids)
                for (const Global* stream : streamsOf(pid)) tapStream(a, stream->id, filter);
            return;
        }
        const bool exclusive = isExclusive(a);
        // The streams to take: the processes' own, or for the master everything that plays to
        // the output except the processes left alone.
        std::vector<std::uint32_t> taken;
        if (exclusive) {
            for (const auto& [id, g] : globals) {
                if (!isPlaybackStream(*g) || a.moved.contains(id)) continue;
                const std::int32_t pid = pidOf(*g);
                // This program's own sound is left alone along with the processes named by the
                // tap.
                if (pid == ownPid || std::find(pids.begin(), pids.end(), pid) != pids.end()) continue;
                // Streams on other devices are no concern of a master session, so the present link
                // to its output decides.
                if (linksTo(id, a.outputNode)) taken.push_back(id);
            }
        } else {
            for (std::int32_t pid : pids)
                for (const Global* stream : streamsOf(pid))
                    if (!a.moved.contains(stream->id)) taken.push_back(stream->id);
        }
        const bool audible = a.cycle.audible.load(std::memory_order_relaxed);
        // Streams are not pointed at a sink without ports, as they could not be linked to it. They
        // stay where they are, and a later pass moves them once the ports have appeared.
        const bool moving = a.moving && sinkReady(a);
        for (std::uint32_t node : taken) {
            // While the filter is silent its input may overlap the output's; once it is heard, a
            // stream joins it only when the output no longer plays it.
            if (!audible || !linksTo(node, a.outputNode)) tapStream(a, node, filter);
            // During the first linking the streams are heard but not yet marked as moved, so the
            // next pass finds them again and moves them.
            if (!moving) continue;
            a.moved.insert(node);
            setTarget(node, a.sinkName);
        }
        const std::uint32_t sink = nodeIDOf(a.sinkName);
        if (sink != noNode) {
            for (const auto& [id, g] : globals) {
                if (g->type != PW_TYPE_INTERFACE_Link) continue;
                if (number(g->props, PW_KEY_LINK_INPUT_NODE) != std::int64_t(sink)) continue;
                const auto from = number(g->props, PW_KEY_LINK_OUTPUT_NODE);
                if (!from) continue;
                const auto node = static_cast<std::uint32_t>(*from);
                const Global* source = global(node);
                // Streams that were moved on purpose belong here. What remains came by the session
                // manager's own choice.
                if (!source || !isPlaybackStream(*source) || a.moved.contains(node)) continue;
                if (exclusive) {
                    // A stream the master may take is taken, not sent back.
                    const std::int32_t pid = pidOf(*source);
                    if (pid != ownPid && std::find(pids.begin(), pids.end(), pid) == pids.end()) {
                        // It already plays into the sink, so it needs no target; marking it lets
                        // the loop below link it to the filter.
                        a.moved.insert(node);
                        continue;
                    }
                }
                // A stream is sent back once. If the session manager routes it here again, the two
                // do not pull it back and forth.
                if (a.sentBack.insert(node).second) setTarget(node, a.outputName);
            }
        }
        // Looks at the moved streams again, because the ports of a stream can appear after its
        // node and a stream may have been held back while the output still played it. The note of
        // linked pairs makes the repetition harmless.
        for (std::uint32_t node : a.moved)
            if (global(node) && (!audible || !linksTo(node, a.outputNode))) tapStream(a, node, filter);
        // Opens the gate also when there was no stream to move, so that one which comes later
        // finds the filter audible.
        if (moving && !audible && letGo(a)) a.cycle.audible.store(true, std::memory_order_release);
    }

    static void onFilterState(void* data, pw_filter_state, pw_filter_state, const char*) {
        static_cast<Aggregate*>(data)->impl->signal();
    }

    // The IO procedure's cycle, on the data thread.
    static void onFilterProcess(void* data, spa_io_position* position) {
        auto* a = static_cast<Aggregate*>(data);
        // Runs on the data thread, which does not hold the loop lock: it may touch the ports, the
        // cycle and atomics, but not the mirror. Without a position the cycle has zero frames.
        const std::uint32_t frames = position ? static_cast<std::uint32_t>(position->clock.duration) : 0;
        float* in[2] = {nullptr, nullptr};
        float* out[2] = {nullptr, nullptr};
        for (int c = 0; c < 2; ++c) {
            // Null when the port has no buffer in this cycle, for instance because nothing is
            // linked to it. The output pointers stay null for a session that only listens.
            in[c] = static_cast<float*>(pw_filter_get_dsp_buffer(a->inPorts[c], frames));
            if (a->control) out[c] = static_cast<float*>(pw_filter_get_dsp_buffer(a->outPorts[c], frames));
        }
        if (position) a->cycle.driver.store(position->clock.id, std::memory_order_relaxed);
        a->cycle.run(in, out, frames, position ? position->clock.nsec : 0);
    }

    static constexpr pw_filter_events filterEvents = [] {
        pw_filter_events e{};
        e.version = PW_VERSION_FILTER_EVENTS;
        e.state_changed = onFilterState;
        e.process = onFilterProcess;
        return e;
    }();

    static int noop(spa_loop*, bool, std::uint32_t, const void*, size_t, void*) { return 0; }

    // Once this returns the IO procedure is not running, and will not run until started again.
    void halt(Aggregate& a) {
        // The flag stops later cycles, and the empty call that follows waits for one that may be
        // under way. The data loop runs it between cycles, so when the blocking call returns, no
        // cycle that began before the flag is still running. The data thread does not take the
        // loop lock in these callbacks, so waiting here with the lock held does not block it.
        a.cycle.running.store(false, std::memory_order_release);
        if (pw_data_loop* data = pw_context_get_data_loop(context))
            pw_data_loop_invoke(data, noop, 0, nullptr, 0, true, nullptr);
    }

    void* addPort(Aggregate& a, pw_direction direction, const char* name, const char* channel) {
        // The channel name is what `stereoPorts` later finds the port by. The properties pass to
        // the library, and a null result means that the port could not be made.
        pw_properties* props = pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio", PW_KEY_PORT_NAME,
                                                 name, PW_KEY_AUDIO_CHANNEL, channel, nullptr);
        return pw_filter_add_port(a.filter, direction, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0, props, nullptr, 0);
    }

    AudioStatus createFilter(Aggregate& a) {
        if (!core) return Code::unspecified;
        // Autoconnect is off because the links are made here, and the filter is to process even
        // before something is linked to it. The library takes ownership of the properties.
        pw_properties* props = pw_properties_new(
            PW_KEY_NODE_NAME, a.nodeName.c_str(), PW_KEY_NODE_DESCRIPTION, a.description.name.c_str(),
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Filter", PW_KEY_MEDIA_ROLE, "DSP",
            PW_KEY_NODE_ALWAYS_PROCESS, "true", PW_KEY_NODE_AUTOCONNECT, "false", nullptr);
        // One group with the private sink: the graph has one driver, the output's.
        if (a.control) pw_properties_set(props, PW_KEY_NODE_GROUP, a.nodeName.c_str());
        a.filter = pw_filter_new(core, a.nodeName.c_str(), props);
        if (!a.filter) return Code::unspecified;
        pw_filter_add_listener(a.filter, &a.filterListener, &filterEvents, &a);
        a.inPorts[0] = addPort(a, PW_DIRECTION_INPUT, "input_FL", "FL");
        a.inPorts[1] = addPort(a, PW_DIRECTION_INPUT, "input_FR", "FR");
        if (a.control) {
            a.outPorts[0] = addPort(a, PW_DIRECTION_OUTPUT, "output_FL", "FL");
            a.outPorts[1] = addPort(a, PW_DIRECTION_OUTPUT, "output_FR", "FR");
        }
        // On a failure the half-built filter is left in place, and the caller's cleanup destroys
        // it.
        if (!a.inPorts[0] || !a.inPorts[1] || (a.control && (!a.outPorts[0] || !a.outPorts[1])))
            return Code::unspecified;
        if (pw_filter_connect(a.filter, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) < 0) return Code::unspecified;
        const std::size_t portCount = a.control ? 4 : 2;
        // Links are made from the global ids of the ports, which the registry announces some time
        // after the filter connects. A control session needs its four ports there, a listening one
        // its two.
        const bool ready = waitUntil(
            [&] {
                const std::uint32_t node = filterNode(a);
                return node != noNode && ports(node, "in").size() + ports(node, "out").size() >= portCount;
            },
            options.roundTripSeconds);
        return ready ? Code::ok : Code::unspecified;
    }

    // The private sink's cycle, on the data thread: its buffers are given back unread.
    static void onSinkProcess(void* data) {
        // The buffers have to go back each time, or the stream would soon have none left to
        // receive into.
        auto* a = static_cast<Aggregate*>(data);
        while (pw_buffer* buffer = pw_stream_dequeue_buffer(a->sink)) pw_stream_queue_buffer(a->sink, buffer);
        if (const spa_io_position* position = a->sinkPosition.load(std::memory_order_acquire))
            a->sinkDriver.store(position->clock.id, std::memory_order_relaxed);
    }

    static void onSinkIOChanged(void* data, std::uint32_t id, void* area, std::uint32_t) {
        // The pointer is published with release order, as the process callback reads it on the
        // data thread. When the library withdraws the area, null is stored and the callback stops
        // reading it.
        if (id == SPA_IO_Position)
            static_cast<Aggregate*>(data)->sinkPosition.store(static_cast<const spa_io_position*>(area),
                                                              std::memory_order_release);
    }

    static void onSinkState(void* data, pw_stream_state, pw_stream_state, const char*) {
        static_cast<Aggregate*>(data)->impl->signal();
    }

    static constexpr pw_stream_events sinkEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = onSinkState;
        e.io_changed = onSinkIOChanged;
        e.process = onSinkProcess;
        return e;
    }();

    AudioStatus createSink(Aggregate& a) {
        if (!core) return Code::unspecified;
        // The low priority keeps the session manager from choosing this sink as the default
        // output, and the virtual mark shows that no hardware stands behind it.
        pw_properties* props = pw_properties_new(
            PW_KEY_NODE_NAME, a.sinkName.c_str(), PW_KEY_NODE_DESCRIPTION, a.description.name.c_str(),
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CLASS, sinkClass, PW_KEY_PRIORITY_SESSION, "-1000",
            PW_KEY_NODE_VIRTUAL, "true", PW_KEY_NODE_AUTOCONNECT, "false", PW_KEY_NODE_ALWAYS_PROCESS, "true",
            // The session manager remembers nothing of it: it keeps no settings of sinks that
            // stand for a device's routes, and none of nodes that ask it not to.
            "device.routes", "1", "state.restore-props", "false", "state.restore", "false",
            // In one group with its filter, which plays to the output: the output drives them all.
            PW_KEY_NODE_GROUP, a.nodeName.c_str(), nullptr);
        a.sink = pw_stream_new(core, a.sinkName.c_str(), props);
        if (!a.sink) return Code::unspecified;
        pw_stream_add_listener(a.sink, &a.sinkListener, &sinkEvents, &a);
        std::uint8_t buffer[512];
        spa_pod_builder b{};
        spa_pod_builder_init(&b, buffer, sizeof buffer);
        spa_audio_info_raw info{};
        // Planar floats at the graph's own rate and in stereo, the one format offered.
        info.format = SPA_AUDIO_FORMAT_F32P;
        info.channels = 2;
        info.rate = static_cast<std::uint32_t>(graphRate());
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod* params[] = {spa_format_audio_raw_build(&b, SPA_PARAM_EnumFormat, &info)};
        if (pw_stream_connect(a.sink, PW_DIRECTION_INPUT, PW_ID_ANY, PW_STREAM_FLAG_RT_PROCESS, params, 1) < 0)
            return Code::unspecified;
        // Its ports come once the session manager has taken it up, which is not waited for here:
        // the streams move when they are there.
        const bool ready = waitUntil([&] { return nodeIDOf(a.sinkName) != noNode; }, options.roundTripSeconds);
        return ready ? Code::ok : Code::unspecified;
    }

    // The session manager has taken up the private sink: it has its two playback ports.
    bool sinkReady(const Aggregate& a) const {
        // Asked on each pass instead of being remembered, because the ports can also disappear
        // again.
        const std::uint32_t node = nodeIDOf(a.sinkName);
        if (node == noNode) return false;
        const auto playback = stereoPorts(node, "in", false);
        return playback[0] && playback[1];
    }

    void unlinkAll(Aggregate& a) {
        // Forgetting the pairs along with the links matters for a restart: a pair still noted as
        // linked would not be linked again.
        for (auto& [proxy, id] : a.links) pw_proxy_destroy(proxy);
        a.links.clear();
        a.linked.clear();
    }

    // A target we set is removed unless another session is known to have moved the stream since. The
    // server's echo of our own write can be missed, so an entry we never saw counts as ours.
    void clearTarget(std::uint32_t node, const std::string& ours) {
        if (!defaultMetadata) return;
        const auto it = defaultMetadata->metadata.find({node, "target.object"});
        // If the entry names something other than our own target, someone has moved the stream
        // since and that choice stays.
        if (it == defaultMetadata->metadata.end() || it->second == ours) setTarget(node, std::nullopt);
    }

    void release(Aggregate& a) {
        // Sends the requests without waiting. Once the lists are empty, a second call does
        // nothing, which `stop` relies on after streams were handed back.
        for (std::uint32_t node : a.moved) clearTarget(node, a.sinkName);
        for (std::uint32_t node : a.sentBack) clearTarget(node, a.outputName);
        a.moved.clear();
        a.sentBack.clear();
    }

    // Waits for the graph to reach a state, looking every millisecond (some of what it waits
    // for happens on the data thread, which signals nothing). Unlike a round trip, a wait that
    // runs out says nothing about the server.
    template <typename Predicate>
    bool settle(Predicate predicate, double seconds) {
        const std::uint64_t deadline = monotonicNanoseconds() + static_cast<std::uint64_t>(seconds * 1e9);
        while (!predicate()) {
            if (lost || serverState == AudioServerState::notAnswering || monotonicNanoseconds() >= deadline)
                return false;
            timespec soon{};
            // One million nanoseconds is the millisecond between two looks. The wait gives up the
            // lock, so events go on arriving in between.
            pw_thread_loop_get_time(loop, &soon, 1000000);
            pw_thread_loop_timed_wait_full(loop, &soon);
        }
        return true;
    }

    AudioStatus start(Aggregate& a) {
        if (a.started) return Code::ok;
        if (a.lapsed) return Code::badDevice;
        // The filter is normally there from the session's creation and survives a stop, so a
        // restart does not build it again.
        if (!a.filter)
            if (const AudioStatus status = createFilter(a)) return status;
        const std::uint32_t filter = filterNode(a);
        a.cycle.heard.store(false, std::memory_order_relaxed);
        // A control session begins silent, since the output still plays its streams; a listening
        // one has no gate to wait for.
        a.cycle.audible.store(!a.control, std::memory_order_relaxed);
        // Stored last with release order, so that a cycle which sees the flag also sees the values
        // above.
        a.cycle.running.store(true, std::memory_order_release);
        // From here on a failure returns with the session marked as started. The caller answers it
        // with `stop`, which undoes whatever part was done.
        a.started = true;
        a.startedAt = monotonicNanoseconds();
        if (a.control) {
            // The sink or the output may have gone between the session's creation and its start.
            if (nodeIDOf(a.sinkName) == noNode || a.outputNode == noNode || !global(a.outputNode))
                return Code::badDevice;
            linkStereo(a, filter, stereoPorts(filter, "out", false), a.outputNode,
                       stereoPorts(a.outputNode, "in", false));
            // The filter hears the streams before they leave the output. The server answers first,
            // so that a server that does not is not waited for twice.
            a.moving = false;
            // Lets the code below tell whether a stream was linked at all. With two links to the
            // output and one stereo stream the count goes from 2 to 4; with no streams there is
            // nothing to hear and no wait.
            const std::size_t outputLinks = a.linked.size();
            follow(a);
            // The result of the wait is not used: if the filter has heard nothing in that time,
            // the streams are moved all the same.
            if (a.linked.size() > outputLinks && roundtrip())
                settle([&] { return a.cycle.heard.load(std::memory_order_relaxed); }, options.roundTripSeconds);
            a.moving = true;
        }
        // The second pass does the moving for a control session. For a listening one it is the
        // first and makes its links.
        follow(a);
        return roundtrip() ? Code::ok : Code::unspecified;
    }

    // The streams a control session took go back to the output, and the filter falls silent once
    // the output plays them again.
    void handBack(Aggregate& a) {
        // Copied first, because `release` empties the list that the wait below needs.
        a.returning.assign(a.moved.begin(), a.moved.end());
        // Set before the targets are removed. The waits let events in, and `follow` would
        // otherwise take the streams straight back.
        a.handingBack = true;
        release(a);
        if (roundtrip()) settle([&] { return takenBack(a); }, options.roundTripSeconds);
        // Closes the gate also when the output did not take the streams back in time, so that
        // stopping goes on.
        a.cycle.audible.store(false, std::memory_order_release);
        a.handingBack = false;
        a.returning.clear();
    }

    void stop(Aggregate& a) {
        if (!a.started) return;
        // A session that is not audible has nothing to hand over, as the output still plays its
        // streams. A lapsed one has lost its hold already.
        if (a.control && !a.lapsed && a.cycle.audible.load(std::memory_order_relaxed)) handBack(a);
        halt(a);
        // Cleared before the links go, so that their removal is not taken for someone else's and
        // the session does not lapse.
        a.started = false;
        // Needed when nothing was handed back: targets may have been set although the gate had not
        // opened yet.
        release(a);
        unlinkAll(a);
        if (!a.lapsed) roundtrip();
    }

    void destroy(Aggregate& a) {
        // Set first, because stopping waits and the removals of our own nodes may be reported
        // during those waits.
        a.closing = true;
        stop(a);
        dropNodes(a);
        // Lets the server finish the removal before the session is forgotten. A lapsed session is
        // not waited for.
        if (!a.lapsed) roundtrip();
    }

    // Stream targets naming a private sink of ours whose run has ended.
    void clearStaleTargets(bool wait) {
        if (!defaultMetadata) return;
        // The targets are collected by the name prefix, whichever run set them, and removed after
        // the walk.
        std::vector<std::uint32_t> stale;
        for (const auto& [key, value] : defaultMetadata->metadata)
            if (key.second == "target.object" && isPrivateName(value)) stale.push_back(key.first);
        for (std::uint32_t subject : stale) setTarget(subject, std::nullopt);
        // Waiting is for the first connection, which is made on the caller's thread. A
        // reconnection runs on the loop's own thread and passes false.
        if (wait && !stale.empty()) roundtrip(options.timeoutSeconds);
    }
};

// ------------------------------------------------------------------ connecting

std::unique_ptr<PipeWireAudioSystem> PipeWireAudioSystem::connect(const Options& options) {
    std::call_once(pipeWireInit, [] { pw_init(nullptr, nullptr); });
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->desktopEntries = DesktopEntryIndex::read(DesktopEntryIndex::standardDataFolders());
    impl->loop = pw_thread_loop_new("tonlark-audio", nullptr);
    if (!impl->loop) return nullptr;
    // The context is built before the loop's thread starts, so no lock is needed yet. Up to the
    // point where the system object exists, failures have to free the loop and the context by
    // hand.
    impl->context = pw_context_new(pw_thread_loop_get_loop(impl->loop),
                                   pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (!impl->context || pw_thread_loop_start(impl->loop) != 0) {
        if (impl->context) pw_context_destroy(impl->context);
        pw_thread_loop_destroy(impl->loop);
        return nullptr;
    }
    // From here the destructor cleans up, including after a connection that did not become ready.
    auto system = std::unique_ptr<PipeWireAudioSystem>(new PipeWireAudioSystem(std::move(impl)));
    Impl& i = *system->impl_;
    pw_thread_loop_lock(i.loop);
    i.coreProps = pw_properties_new(PW_KEY_APP_NAME, options.clientName.c_str(), nullptr);
    i.reconnectTimer = pw_loop_add_timer(i.mainLoop(), Impl::onReconnectTimer, &i);
    i.pingTimer = pw_loop_add_timer(i.mainLoop(), Impl::onPingTimer, &i);
    bool ready = false;
    // The timers must exist before the connection does, because an error on the connection arms
    // the reconnect timer.
    if (i.coreProps && i.reconnectTimer && i.pingTimer && i.attachCore()) {
        // The first round trip brings the objects, the second their details.
        ready = i.roundtrip(options.timeoutSeconds) && i.roundtrip(options.timeoutSeconds);
    }
    if (ready && options.clearStaleTargets) i.clearStaleTargets(true);
    // Pings start when the first connection is complete and then go on through later losses; the
    // handler ignores the ticks in between.
    if (ready) {
        const auto period = static_cast<long>(Impl::pingPeriodNanoseconds);
        timespec value{0, period}, interval{0, period};
        pw_loop_update_timer(i.mainLoop(), i.pingTimer, &value, &interval, false);
    }
    // The lock has to be given up before the return below, which runs the destructor: stopping the
    // loop joins its thread, and that thread needs the lock to finish.
    pw_thread_loop_unlock(i.loop);
    if (!ready) return nullptr;
    return system;
}

PipeWireAudioSystem::PipeWireAudioSystem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PipeWireAudioSystem::~PipeWireAudioSystem() {
    Impl& i = *impl_;
    pw_thread_loop_lock(i.loop);
    // Listeners hear nothing of the teardown, although the sessions' end still changes the graph.
    i.dispatcher = nullptr;
    // Done while the loop still runs, as streams are handed back and the server's answers are
    // waited for.
    for (auto& [id, a] : i.aggregates) i.destroy(*a);
    i.aggregates.clear();
    // The bound objects go before their connection, the timers before their loop.
    for (auto& [id, g] : i.globals) i.dropProxy(*g);
    i.globals.clear();
    i.detachCore();
    for (spa_source* timer : {i.reconnectTimer, i.pingTimer})
        if (timer) pw_loop_destroy_source(i.mainLoop(), timer);
    if (i.coreProps) pw_properties_free(i.coreProps);
    pw_thread_loop_unlock(i.loop);
    // Joins the loop's thread, so the lock must be free by now. The context is destroyed after
    // that, when no handler can run any more, and the loop last, because the context uses it.
    pw_thread_loop_stop(i.loop);
    pw_context_destroy(i.context);
    pw_thread_loop_destroy(i.loop);
}

namespace {

// Holds the loop's lock for one call.
class Locked {
public:
    explicit Locked(pw_thread_loop* loop) : loop_(loop) { pw_thread_loop_lock(loop_); }
    ~Locked() { pw_thread_loop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pw_thread_loop* loop_;
};

using Value = AudioPropertyValue;

// The desktop's volume scale is the cube root of the server's linear channel volume.
float shownVolume(float linear) { return std::cbrt(std::clamp(linear, 0.0f, 1.0f)); }

// The one place where properties are read. The questions whether a property exists, whether it can
// be set and how large it is go through here too, so a property added here is known to them all.
// The caller holds the lock.
AudioStatus read(PipeWireAudioSystem::Impl& i, AudioObjectID object, const AudioPropertyAddress& a, Value& v) {
    using Kind = PipeWireAudioSystem::Impl::Kind;
    const std::uint32_t s = a.selector;
    // The system object has no entry among the objects and is handled before the lookup.
    if (object == kAudioSystemObject) {
        if (s == Sel::processObjectList)
            v = Value::list(i.processOrder);
        else if (s == Sel::devices)
            v = Value::list(i.deviceOrder);
        else if (s == Sel::defaultOutputDevice)
            v = Value::u(i.defaultOutput());
        else if (s == Sel::serverState)
            v = Value::u(static_cast<std::uint32_t>(i.serverState));
        else
            return Code::unknownProperty;
        return Code::ok;
    }
    const auto* o = i.object(object);
    if (!o) return Code::badObject;
    const double rate = i.graphRate();
    switch (o->kind) {
        case Kind::device: {
            const auto* g = i.global(o->node);
            if (!g) return Code::badObject;
            if (s == Sel::name) {
                const std::string description = text(g->props, PW_KEY_NODE_DESCRIPTION);
                // A sink without a description has no name, which is told apart from an empty one:
                // the caller then receives a null string.
                v = Value::str(description.empty() ? std::nullopt : std::optional(description));
            } else if (s == Sel::deviceUID)
                v = Value::str(g->nodeName());
            else if (s == Sel::nominalSampleRate)
                v = Value::f(rate);
            else if (s == Sel::isAlive)
                v = Value::u(1);
            else if (s == Sel::isRunning)
                v = Value::u(g->state == "running");
            else if (s == Sel::streams) {
                std::vector<AudioObjectID> list;
                // Devices here have output streams only, so the input scope gives an empty list
                // and not an error.
                if (a.scope != AudioScope::input)
                    for (const auto& [id, other] : i.objects)
                        if (other.kind == Kind::deviceStream && other.owner == object) list.push_back(id);
                v = Value::list(std::move(list));
            } else if (s == Sel::volumeScalar && a.scope == AudioScope::output) {
                // Element 0 is the whole device and 1 to n its channels. The bound keeps the index
                // below in range, and the call that sets a volume relies on this same check.
                if (!g->hasVolumes || a.element > g->channelVolumes.size()) return Code::unknownProperty;
                // The loudest channel stands for the device. With linear volumes 0.125 and 0.064,
                // element 0 and element 1 show 0.5 and element 2 shows 0.4.
                const float linear = a.element == 0
                                         ? *std::max_element(g->channelVolumes.begin(), g->channelVolumes.end())
                                         : g->channelVolumes[a.element - 1];
                v = Value::single(shownVolume(linear));
            } else
                return Code::unknownProperty;
            return Code::ok;
        }
        case Kind::deviceStream: {
            const auto* g = i.global(o->node);
            if (!g) return Code::badObject;
            if (s != Sel::virtualFormat) return Code::unknownProperty;
            auto format = dspFormat(rate);
            // The channel count follows the sink's input ports, so a 5.1 sink shows 6. Before its
            // ports are known, 2 is assumed.
            const auto positions = i.ports(o->node, "in");
            format.channelsPerFrame = positions.empty() ? 2 : static_cast<std::uint32_t>(positions.size());
            v = Value::fmt(format);
            return Code::ok;
        }
        case Kind::process: {
            if (s == Sel::processPID)
                v = Value::u(static_cast<std::uint32_t>(o->pid));
            else if (s == Sel::processIsRunningOutput)
                v = Value::u(i.processRunning(o->pid) ? 1 : 0);
            else if (s == Sel::processBundleID)
                v = Value::str(i.processIdentity(o->pid));
            else if (s == Sel::processPlaysOnlyEventSounds)
                v = Value::u(i.playsOnlyEventSounds(o->pid) ? 1 : 0);
            else if (s == Sel::processDevices)
                v = Value::list(a.scope == AudioScope::input ? std::vector<AudioObjectID>{} : i.processDevices(o->pid));
            else
                return Code::unknownProperty;
            return Code::ok;
        }
        case Kind::tap: {
            // The object and its tap entry are added and removed under one lock, so the lookup
            // finds it; the same holds for the sessions below.
            const auto& tap = i.taps.at(object);
            if (s == Sel::tapFormat)
                v = Value::fmt(dspFormat(rate));
            else if (s == Sel::tapUID)
                v = Value::str(tap.description.uuid);
            else if (s == Sel::name)
                v = Value::str(tap.description.name);
            else
                return Code::unknownProperty;
            return Code::ok;
        }
        case Kind::aggregate: {
            const auto& agg = *i.aggregates.at(object);
            if (s == Sel::name)
                v = Value::str(agg.description.name);
            else if (s == Sel::deviceUID)
                v = Value::str(agg.description.uid);
            else if (s == Sel::nominalSampleRate)
                v = Value::f(rate);
            else if (s == Sel::isAlive)
                v = Value::u(!agg.lapsed && (!agg.control || i.global(agg.outputNode)) ? 1 : 0);
            else if (s == Sel::isRunning)
                v = Value::u(agg.started ? 1 : 0);
            else if (s == Sel::streams) {
                // A global scope gives both directions. The output stream of a listening session
                // has a number but is not listed, since nothing is played through it.
                std::vector<AudioObjectID> list;
                if (a.scope != AudioScope::output) list.push_back(agg.inputStream);
                if (a.scope != AudioScope::input && agg.control) list.push_back(agg.outputStream);
                v = Value::list(std::move(list));
            } else
                return Code::unknownProperty;
            return Code::ok;
        }
        case Kind::aggregateInput:
        case Kind::aggregateOutput:
            if (s != Sel::virtualFormat) return Code::unknownProperty;
            // The streams of a lapsed session lead nowhere.
            if (const auto agg = i.aggregates.find(o->owner); agg != i.aggregates.end() && agg->second->lapsed)
                return Code::badDevice;
            v = Value::fmt(dspFormat(rate));
            return Code::ok;
    }
    // Reached for a kind that the switch does not know.
    return Code::unknownProperty;
}

// The error number that stands for a status of this layer.
int errorNumber(AudioStatus status) {
    // The unspecified status stands for a timeout here because a wait that runs out returns it.
    // `statusText` puts a better reason in its place when one is known.
    switch (status) {
        case Code::unknownProperty:
        case Code::unsupportedOperation:
        case Code::unsupportedFormat: return ENOTSUP;
        case Code::badPropertySize:
        case Code::illegalOperation: return EINVAL;
        case Code::badObject:
        case Code::badStream: return ENOENT;
        case Code::badDevice: return ENODEV;
        case Code::permissions: return EACCES;
        case Code::unspecified: return ETIMEDOUT;
        default: return EIO;
    }
}

}  // namespace

std::string PipeWireAudioSystem::statusText(AudioStatus status) const {
    Impl& i = *impl_;
    Locked lock(i.loop);
    std::string message;
    int error = errorNumber(status);
    if (status == Code::unspecified) {
        // A lost connection outweighs an error that the server sent earlier, as it explains the
        // failure of whatever followed.
        if (i.lost) {
            error = EPIPE;
        } else if (i.serverError < 0) {
            error = -i.serverError;
            message = i.serverErrorMessage;
        }
    }
    const std::string name = std::generic_category().message(error);
    // The system's wording is added unless the message has it already. "no access" with EACCES
    // becomes "PipeWire: no access: Permission denied", while a message that contains "Permission
    // denied" is left as it is.
    if (message.empty() || message == name) return "PipeWire: " + name;
    if (message.find(name) != std::string::npos) return "PipeWire: " + message;
    return "PipeWire: " + message + ": " + name;
}

// ------------------------------------------------------------------ properties

bool PipeWireAudioSystem::hasProperty(AudioObjectID object, const AudioPropertyAddress& address) {
    Locked lock(impl_->loop);
    Value v;
    return read(*impl_, object, address, v) == Code::ok;
}

AudioStatus PipeWireAudioSystem::isPropertySettable(AudioObjectID object, const AudioPropertyAddress& address,
                                                    bool& settable) {
    Locked lock(impl_->loop);
    Value v;
    // A property that cannot be read is not reported as settable, and the caller gets the reason
    // from the read.
    if (const AudioStatus status = read(*impl_, object, address, v)) return status;
    const auto* o = impl_->object(object);
    settable = (object == kAudioSystemObject && address.selector == Sel::defaultOutputDevice) ||
               (o && o->kind == Impl::Kind::device && address.selector == Sel::volumeScalar);
    return Code::ok;
}

AudioStatus PipeWireAudioSystem::getPropertyDataSize(AudioObjectID object, const AudioPropertyAddress& address,
                                                     std::uint32_t& size) {
    Locked lock(impl_->loop);
    Value v;
    if (const AudioStatus status = read(*impl_, object, address, v)) return status;
    // Holds for this moment. A list can grow before the data is fetched, in which case the fetch
    // gives as many ids as fit.
    size = v.size();
    return Code::ok;
}

AudioStatus PipeWireAudioSystem::getPropertyData(AudioObjectID object, const AudioPropertyAddress& address,
                                                 std::uint32_t& ioSize, void* data) {
    Value v;
    {
        // The lock covers the reading alone. The value is a private copy, so the rest can run
        // while events come in.
        Locked lock(impl_->loop);
        if (const AudioStatus status = read(*impl_, object, address, v)) return status;
    }
    if (data == nullptr) return Code::illegalOperation;
    switch (v.type) {
        case Value::Type::ids: {
            // A short buffer gets as many whole ids as fit: 10 bytes take two ids, and `ioSize`
            // comes back as 8.
            const std::uint32_t bytes = std::min<std::uint32_t>(ioSize / 4 * 4, v.size());
            if (bytes) std::memcpy(data, v.ids.data(), bytes);
            ioSize = bytes;
            return Code::ok;
        }
        case Value::Type::string: {
            if (ioSize < sizeof(AudioStringRef)) return Code::badPropertySize;
            // The reference is handed over as it is and not released here; a value without a
            // string gives null.
            const AudioStringRef ref = v.string ? AudioString::create(*v.string) : nullptr;
            std::memcpy(data, &ref, sizeof ref);
            ioSize = sizeof ref;
            return Code::ok;
        }
        default: {
            const std::uint32_t size = v.size();
            // Unlike a list, a single value is not cut: the buffer has to hold it whole, and a
            // larger one comes back with the true size.
            if (ioSize < size) return Code::badPropertySize;
            const void* source = v.type == Value::Type::u32   ? static_cast<const void*>(&v.u32)
                                 : v.type == Value::Type::f64 ? static_cast<const void*>(&v.f64)
                                 : v.type == Value::Type::f32 ? static_cast<const void*>(&v.f32)
                                                              : static_cast<const void*>(&v.format);
            std::memcpy(data, source, size);
            ioSize = size;
            return Code::ok;
        }
    }
}

AudioStatus PipeWireAudioSystem::setPropertyData(AudioObjectID object, const AudioPropertyAddress& address,
                                                 std::uint32_t size, const void* data) {
    Impl& i = *impl_;
    Locked lock(i.loop);
    // Starts a new step, so that a failure below is explained by the server's answer to this call.
    i.serverError = 0;
    Value v;
    // Reading first turns away unknown objects, properties and elements. The channel index used
    // further down depends on that check.
    if (const AudioStatus status = read(i, object, address, v)) return status;
    if (data == nullptr) return Code::illegalOperation;
    if (object == kAudioSystemObject && address.selector == Sel::defaultOutputDevice) {
        if (size != 4) return Code::badPropertySize;
        AudioObjectID device = 0;
        std::memcpy(&device, data, 4);
        const auto* o = i.object(device);
        // The new default has to be a real device; a session or a stream is refused, and so is the
        // call while there is no metadata to write to.
        if (!o || o->kind != Impl::Kind::device || !i.defaultMetadata || !i.defaultMetadata->proxy)
            return Code::illegalOperation;
        const auto* g = i.global(o->node);
        if (!g) return Code::badObject;
        const std::string value = "{ \"name\": \"" + g->nodeName() + "\" }";
        // Writes the wish, not the fact. The session manager answers by changing the effective
        // default, which `defaultOutput` reads, so listeners hear of it once that has happened.
        pw_metadata_set_property(reinterpret_cast<pw_metadata*>(i.defaultMetadata->proxy), 0,
                                 "default.configured.audio.sink", "Spa:String:JSON", value.c_str());
        return i.roundtrip() ? Code::ok : Code::unspecified;
    }
    const auto* o = i.object(object);
    if (!o || o->kind != Impl::Kind::device || address.selector != Sel::volumeScalar) return Code::illegalOperation;
    if (size != 4) return Code::badPropertySize;
    float shown = 0;
    std::memcpy(&shown, data, 4);
    // NaN would pass through the clamp and reach the server as a volume.
    if (!std::isfinite(shown)) return Code::illegalOperation;
    auto* g = i.global(o->node);
    if (!g || !g->proxy || !g->hasVolumes) return Code::illegalOperation;
    // The reverse of the shown scale: 0.5 becomes 0.125.
    const float linear = std::pow(std::clamp(shown, 0.0f, 1.0f), 3.0f);
    std::vector<float> volumes = g->channelVolumes;
    if (address.element == 0) {
        const float top = *std::max_element(volumes.begin(), volumes.end());
        // Scales the channels so that the loudest reaches the new volume and the balance stays:
        // 0.5 and 0.25 set to a linear 0.125 become 0.125 and 0.0625. From silence there is no
        // balance to keep, so the channels are set alike.
        for (float& channel : volumes) channel = top > 0 ? channel / top * linear : linear;
    } else {
        volumes[address.element - 1] = linear;
    }
    std::uint8_t buffer[1024];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, buffer, sizeof buffer);
    spa_pod_frame frame{};
    spa_pod_builder_push_object(&b, &frame, SPA_TYPE_OBJECT_Props, SPA_PARAM_Props);
    spa_pod_builder_prop(&b, SPA_PROP_channelVolumes, 0);
    spa_pod_builder_array(&b, sizeof(float), SPA_TYPE_Float, static_cast<std::uint32_t>(volumes.size()),
                          volumes.data());
    auto* pod = static_cast<spa_pod*>(spa_pod_builder_pop(&b, &frame));
    // Sends the full array, as the property has no way to name one channel. The mirror is left
    // alone here and follows from the server's own report.
    pw_node_set_param(reinterpret_cast<pw_node*>(g->proxy), SPA_PARAM_Props, 0, pod);
    return i.roundtrip() ? Code::ok : Code::unspecified;
}

// ------------------------------------------------------------------ listeners

AudioStatus PipeWireAudioSystem::addPropertyListenerBlock(AudioObjectID object, const AudioPropertyAddress& address,
                                                          const AudioPropertyListenerBlock& block) {
    Locked lock(impl_->loop);
    // The listener is not tied to the object's life: it stays when the object goes and has to be
    // removed by the caller. Adding the same one twice means being called twice.
    if (object != kAudioSystemObject && !impl_->object(object)) return Code::badObject;
    if (!block) return Code::illegalOperation;
    impl_->listeners.push_back({object, address, block});
    return Code::ok;
}

AudioStatus PipeWireAudioSystem::removePropertyListenerBlock(AudioObjectID object,
                                                             const AudioPropertyAddress& address,
                                                             const AudioPropertyListenerBlock& block) {
    Locked lock(impl_->loop);
    auto& list = impl_->listeners;
    // Object, address and block must all match what was added, and one entry is removed per call.
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& l) {
        return l.object == object && l.address == address && l.block == block;
    });
    if (it == list.end()) return Code::unknownProperty;
    list.erase(it);
    return Code::ok;
}

void PipeWireAudioSystem::setMainDispatcher(AudioMainDispatcher dispatcher) {
    Locked lock(impl_->loop);
    impl_->dispatcher = std::move(dispatcher);
}

// ------------------------------------------------------------------ taps and aggregate devices

AudioStatus PipeWireAudioSystem::createProcessTap(const ProcessTapDescription& description, AudioObjectID& tap) {
    Impl& i = *impl_;
    Locked lock(i.loop);
    Impl::Tap t;
    t.description = description;
    t.exclusive = description.isExclusive;
    if (t.exclusive) {
        // Everything on one device but some processes; one that has just gone needs no leaving alone.
        const Impl::Global* output = i.nodeNamed(description.deviceUID);
        // The private sinks are not in the device map, so a tap cannot be put on one of them.
        if (!output || !i.deviceByNode.contains(output->id)) return Code::badDevice;
        for (AudioObjectID process : description.processes)
            if (const auto* o = i.object(process); o && o->kind == Impl::Kind::process) t.pids.push_back(o->pid);
    } else {
        for (AudioObjectID process : description.processes) {
            const auto* o = i.object(process);
            // A tap that names its processes fails as a whole if one is gone, since its sound is
            // what was asked for.
            if (!o || o->kind != Impl::Kind::process) return Code::badObject;
            t.pids.push_back(o->pid);
        }
        // An empty list would tap nothing. For an exclusive tap the same list is fine and means
        // everything on the device.
        if (t.pids.empty()) return Code::illegalOperation;
    }
    // Nothing is asked of the server yet; that begins with the session that uses the tap.
    tap = i.allocate({Impl::Kind::tap, noNode, 0, kAudioNoObject});
    i.taps[tap] = std::move(t);
    return Code::ok;
}

AudioStatus PipeWireAudioSystem::destroyProcessTap(AudioObjectID tap) {
    Impl& i = *impl_;
    Locked lock(i.loop);
    if (!i.taps.contains(tap)) return Code::badObject;
    // A running session needs its tap to follow new streams. A stopped one does not stand in the
    // way.
    for (const auto& [id, a] : i.aggregates)
        if (a->tap == tap && a->started) return Code::illegalOperation;
    i.taps.erase(tap);
    i.objects.erase(tap);
    return Code::ok;
}

AudioStatus PipeWireAudioSystem::createAggregateDevice(const AggregateDeviceDescription& description,
                                                       AudioObjectID& device) {
    Impl& i = *impl_;
    Locked lock(i.loop);
    i.serverError = 0;
    if (description.taps.size() != 1) return Code::illegalOperation;
    AudioObjectID tap = kAudioNoObject;
    for (const auto& [id, t] : i.taps)
        if (t.description.uuid == description.taps.front().uid) tap = id;
    if (tap == kAudioNoObject) return Code::badObject;

    auto a = std::make_unique<Impl::Aggregate>();
    a->impl = &i;
    a->description = description;
    a->tap = tap;
    // Any form of muting makes it a control session: if the streams are not to be heard by
    // themselves, the filter has to play them.
    a->control = i.taps[tap].description.muteBehavior != TapMuteBehavior::unmuted;
    const std::string token = newToken();
    a->nodeName = std::string(privateNodePrefix) + "activity." + token;
    a->cycle.plays = a->control;
    if (a->control) {
        // Muting needs somewhere to play the sound to instead.
        const std::optional<std::string> outputUID =
            description.master ? description.master
                               : (description.subDevices.empty() ? std::nullopt
                                                                 : std::optional(description.subDevices.front().uid));
        // The output is the master device when one is named, else the first of the sub-devices.
        if (!outputUID) return Code::illegalOperation;
        const Impl::Global* output = i.nodeNamed(*outputUID);
        if (!output || !i.deviceByNode.contains(output->id)) return Code::badDevice;
        // The output is settled here for the session's whole life. If that node goes, the session
        // no longer counts as alive, even if a sink of the same name comes back under another id.
        a->output = i.deviceByNode[output->id];
        a->outputNode = output->id;
        a->outputName = *outputUID;
        a->sinkName = std::string(privateNodePrefix) + "control." + token;
    }
    device = i.allocate({Impl::Kind::aggregate, noNode, 0, kAudioNoObject});
    a->id = device;
    a->inputStream = i.allocate({Impl::Kind::aggregateInput, noNode, 0, device});
    a->outputStream = i.allocate({Impl::Kind::aggregateOutput, noNode, 0, device});
    // The session joins the map before its nodes are made, because making them waits and the
    // handlers look for sessions in the map. The reference stays good, as moving the unique_ptr
    // leaves the session where it is.
    Impl::Aggregate& placed = *a;
    i.aggregates[device] = std::move(a);
    AudioStatus status = Code::ok;
    // The sink is made first. If it fails, no filter is made and its status is what the caller
    // gets.
    if (placed.control) status = i.createSink(placed);
    if (status == Code::ok) status = i.createFilter(placed);
    if (status != Code::ok) {
        // Copes with a session in any stage of building, since parts that are missing are skipped.
        // The numbers are then freed and the caller is given no device.
        i.destroy(placed);
        i.objects.erase(placed.inputStream);
        i.objects.erase(placed.outputStream);
        i.objects.erase(device);
        i.aggregates.erase(device);
        device = kAudioNoObject;
    }
    return status;
}

AudioStatus PipeWireAudioSystem::destroyAggregateDevice(AudioObjectID device) {
    Impl& i = *impl_;
    Locked lock(i.loop);
    const auto it = i.aggregates.find(device);
    if (it == i.aggregates.end()) return Code::badObject;
    // Destroying waits for the server, and meanwhile the session must still be found, so the
    // numbers and the map entry go afterwards.
    i.destroy(*it->second);
    i.objects.erase(it->second->inputStream);
    i.objects.erase(it->second->outputStream);
    i.objects.erase(device);
    i.aggregates.erase(it);
    return Code::ok;
}

AudioStatus PipeWireAudioSystem::createIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                                                AudioDeviceIOProcID& id) {
    Impl& i = *impl_;
    Locked lock(i.loop);
    const auto it = i.aggregates.find(device);
    if (it == i.aggregates.end()) return Code::badDevice;
    auto& a = *it->second;
    // A second procedure is refused until the first has been destroyed.
    if (proc == nullptr || a.hasProc) return Code::illegalOperation;
    // Set while the session is stopped, since starting asks for a procedure first. The data thread
    // therefore does not see these fields half written.
    a.cycle.device = device;
    a.cycle.proc = proc;
    a.cycle.clientData = clientData;
    a.hasProc = true;
    id = AudioDeviceIOProcID{ioProcNumber};
    return Code::ok;
}

AudioStatus PipeWireAudioSystem::destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID id) {
    Impl& i = *impl_;
    Locked lock(i.loop);
    const auto it = i.aggregates.find(device);
    if (it == i.aggregates.end()) return Code::badDevice;
    auto& a = *it->second;
    if (!a.hasProc || id != AudioDeviceIOProcID{ioProcNumber}) return Code::illegalOperation;
    // Stopping comes first: when it returns, no cycle is using the procedure or its client data,
    // and both can be cleared.
    i.stop(a);
    a.hasProc = false;
    a.cycle.proc = nullptr;
    a.cycle.clientData = nullptr;
    return Code::ok;
}

AudioStatus PipeWireAudioSystem::startDevice(AudioObjectID device, AudioDeviceIOProcID id) {
    Impl& i = *impl_;
    Locked lock(i.loop);
    i.serverError = 0;
    const auto it = i.aggregates.find(device);
    if (it == i.aggregates.end()) return Code::badDevice;
    auto& a = *it->second;
    if (!a.hasProc || id != AudioDeviceIOProcID{ioProcNumber}) return Code::illegalOperation;
    const AudioStatus status = i.start(a);
    // Undoes a start that failed halfway, such as targets already set or links already made.
    if (status != Code::ok) i.stop(a);
    return status;
}

AudioStatus PipeWireAudioSystem::stopDevice(AudioObjectID device, AudioDeviceIOProcID id) {
    Impl& i = *impl_;
    Locked lock(i.loop);
    const auto it = i.aggregates.find(device);
    if (it == i.aggregates.end()) return Code::badDevice;
    auto& a = *it->second;
    if (!a.hasProc || id != AudioDeviceIOProcID{ioProcNumber}) return Code::illegalOperation;
    // The filter and the private sink stay for the next start; destroying the session removes
    // them.
    i.stop(a);
    return Code::ok;
}

// ------------------------------------------------------------------ diagnostics

std::optional<std::uint32_t> PipeWireAudioSystem::nodeOf(AudioObjectID object) const {
    Impl& i = *impl_;
    Locked lock(i.loop);
    if (const auto it = i.aggregates.find(object); it != i.aggregates.end()) {
        // A session answers with its filter's node; its private sink is asked for separately.
        const std::uint32_t node = i.filterNode(*it->second);
        return node == noNode ? std::nullopt : std::optional(node);
    }
    const auto* o = i.object(object);
    if (!o) return std::nullopt;
    if (o->kind == Impl::Kind::device) return o->node;
    if (o->kind == Impl::Kind::process) {
        const auto streams = i.streamsOf(o->pid);
        // A process may have several streams, and the one with the lowest node id is given.
        if (!streams.empty()) return streams.front()->id;
    }
    return std::nullopt;
}

// Read once in `connect`, before the system is handed out, so no lock is taken.
const DesktopEntryIndex& PipeWireAudioSystem::desktopEntries() const { return impl_->desktopEntries; }

std::vector<PipeWireAudioSystem::ClientApplication> PipeWireAudioSystem::clientApplications() const {
    Impl& i = *impl_;
    Locked lock(i.loop);
    std::vector<ClientApplication> out;
    for (AudioObjectID process : i.processOrder) {
        const std::int32_t pid = i.objects[process].pid;
        const auto identity = i.processIdentity(pid);
        const auto streams = i.streamsOf(pid);
        // This program is in the process list even when it plays nothing; such a process has no
        // stream to ask and is left out.
        if (streams.empty()) continue;
        // What the first stream, else its client, announces.
        const auto announced = [&](const char* key) {
            std::string value = text(streams.front()->props, key);
            // The client is asked when the stream leaves the key out or empty.
            if (auto c = number(streams.front()->props, PW_KEY_CLIENT_ID); c && value.empty())
                if (const auto* client = i.global(static_cast<std::uint32_t>(*c))) value = text(client->props, key);
            return value;
        };
        ClientApplication app{pid, identity, {}, std::nullopt};
        if (identity) {
            // The installed desktop entry gives the preferred name, then comes the announced name
            // and at last the identity itself. The name stays empty if none of them is there.
            if (auto entry = i.desktopEntries.nameOf(*identity)) app.name = *entry;
            app.iconName = i.desktopEntries.iconOf(*identity);
        }
        if (app.name.empty()) app.name = announced(PW_KEY_APP_NAME);
        if (app.name.empty() && identity) app.name = *identity;
        // The announced icon is used when the desktop entry has none or the process has no
        // identity.
        if (!app.iconName) {
            if (std::string icon = announced(PW_KEY_APP_ICON_NAME); !icon.empty()) app.iconName = icon;
        }
        out.push_back(std::move(app));
    }
    return out;
}

std::optional<std::string> PipeWireAudioSystem::privateSinkName(AudioObjectID aggregate) const {
    Impl& i = *impl_;
    Locked lock(i.loop);
    const auto it = i.aggregates.find(aggregate);
    // A session that only listens has no private sink, and its empty name is reported as none.
    if (it == i.aggregates.end() || it->second->sinkName.empty()) return std::nullopt;
    return it->second->sinkName;
}

PipeWireAudioSystem::RoundTrips PipeWireAudioSystem::roundTrips() const {
    Impl& i = *impl_;
    Locked lock(i.loop);
    // Kept in nanoseconds and given in seconds. Waits that failed, or had nothing to wait for, are
    // not in these numbers.
    return {i.roundTrips, double(i.roundTripNanoseconds) / 1e9, double(i.longestRoundTripNanoseconds) / 1e9};
}

std::optional<std::uint32_t> PipeWireAudioSystem::privateSinkNode(AudioObjectID aggregate) const {
    Impl& i = *impl_;
    Locked lock(i.loop);
    const auto it = i.aggregates.find(aggregate);
    if (it == i.aggregates.end() || it->second->sinkName.empty()) return std::nullopt;
    // Looked up by name on each call, so it gives nothing before the server has announced the sink
    // or after it has gone.
    const std::uint32_t node = i.nodeIDOf(it->second->sinkName);
    return node == noNode ? std::nullopt : std::optional(node);
}

std::optional<std::uint32_t> PipeWireAudioSystem::drivingNode(AudioObjectID aggregate) const {
    Impl& i = *impl_;
    Locked lock(i.loop);
    const auto it = i.aggregates.find(aggregate);
    if (it == i.aggregates.end()) return std::nullopt;
    // The clock of the filter's last cycle that had a position. It is not reset by a stop, so a
    // stopped session still shows the last one.
    const std::uint32_t node = it->second->cycle.driver.load(std::memory_order_relaxed);
    return node == noNode ? std::nullopt : std::optional(node);
}

std::optional<std::uint32_t> PipeWireAudioSystem::sinkDrivingNode(AudioObjectID aggregate) const {
    Impl& i = *impl_;
    Locked lock(i.loop);
    const auto it = i.aggregates.find(aggregate);
    if (it == i.aggregates.end()) return std::nullopt;
    // The same for the private sink's own cycle. Comparing the two shows whether the sink and the
    // filter run under one driver.
    const std::uint32_t node = it->second->sinkDriver.load(std::memory_order_relaxed);
    return node == noNode ? std::nullopt : std::optional(node);
}

}  // namespace tonlark
