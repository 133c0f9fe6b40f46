#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"

namespace tonlark {

class DesktopEntryIndex;

// The audio system of a Linux desktop, over a PipeWire server with its session manager
// (WirePlumber).
//
// What the audio system's objects are here:
//  - output devices: the server's Audio/Sink nodes; the default output is the session manager's
//    default sink; a device's volume is its node's channel volumes (linear on the server, shown
//    and set here as the desktop's cubic scale);
//  - process objects: the playing streams (Stream/Output/Audio nodes) of one process, grouped by
//    its process id; one plays while any of its streams runs; its devices are the sinks its
//    streams are linked to; its bundle identifier is the application's stable name (see
//    applicationIdentity);
//  - every rate is the graph's one rate;
//  - a tap with its aggregate device is one filter node of ours, which reads the processes'
//    stream ports through links of its own beside the streams' links, so an unmuted tap leaves
//    their sound unchanged. A tap that mutes also asks the session manager to move the processes'
//    streams into a private sink of ours (a stream node that the session manager takes for a
//    sink; it drops what it receives), and its filter plays to the aggregate device's output:
//    the application is then heard only through the IO procedure. The filter is silent until the
//    output no longer plays the streams itself, and again as soon as it does once they are moved
//    back, so a switch neither drops nor doubles more than a cycle. Neither node of ours ever
//    drives the graph: the output does. If this process dies, the server removes every node of
//    ours and the session manager returns the streams to the default output.
//    A tap that excludes processes (everything on a device but some applications) moves every
//    other stream playing to that device into its private sink, including streams that start
//    later.
//  - an IO procedure runs as the filter's process callback on the server connection's data
//    thread, with one buffer per channel (two input, two output).
//  - this program is a process object of its own, playing while any of its filters renders to
//    an output.
//
// Our own nodes carry names beginning with privateNodePrefix and are left out of every list. A
// target we set is removed again only while it is still ours, so sessions never undo each
// other's moves.
class PipeWireAudioSystem final : public AudioSystem {
public:
    static constexpr const char* privateNodePrefix = "tonlark.";

    struct Options {
        std::string clientName = "Tonlark";
        // How long to wait for the server's first answer.
        double timeoutSeconds = 5;
        // How long any later call waits for the server; one that waits longer fails, and the
        // server counts as not answering until it answers again.
        double roundTripSeconds = 0.05;
        // Remove the stream targets that name one of our private sinks, left by a run that ended
        // without releasing them.
        bool clearStaleTargets = false;
    };

    // Connects to the server of this session; nothing when no server answers.
    static std::unique_ptr<PipeWireAudioSystem> connect(const Options& options);
    static std::unique_ptr<PipeWireAudioSystem> connect() { return connect(Options{}); }
    ~PipeWireAudioSystem() override;
    PipeWireAudioSystem(const PipeWireAudioSystem&) = delete;
    PipeWireAudioSystem& operator=(const PipeWireAudioSystem&) = delete;

    // --- AudioSystem
    // "PipeWire: ", the error the server last reported for a step that failed, when it did, and
    // the system's text for the error number behind the status ("PipeWire: No such file or
    // directory").
    std::string statusText(AudioStatus status) const override;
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
    // Without a dispatcher, changes are not reported.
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

    // A process with playback streams.
    struct ClientApplication {
        std::int32_t pid = 0;
        // Its application identity, as the process's bundle identifier reads; nothing for a
        // process that is no application of its own.
        std::optional<std::string> identity;
        std::string name;  // its desktop entry's name, else the name it announces, else the identity
        // Its desktop entry's icon, else the icon its streams announce; nothing when neither names one.
        std::optional<std::string> iconName;
    };
    // In the order the processes appeared.
    std::vector<ClientApplication> clientApplications() const;
    // The desktop entries, read once when the system connected (and not changed after): which
    // entry starts which program, with its name and icon.
    const DesktopEntryIndex& desktopEntries() const;

    // --- for diagnostics and tests
    // The server's node id behind a device, process stream or aggregate device; nothing when the
    // object is none of these.
    std::optional<std::uint32_t> nodeOf(AudioObjectID object) const;
    // The name of the private sink an aggregate device plays its processes into, when it has one.
    std::optional<std::string> privateSinkName(AudioObjectID aggregate) const;
    // The server's node id of that private sink, while it is there.
    std::optional<std::uint32_t> privateSinkNode(AudioObjectID aggregate) const;
    // The node that drove the graph in the aggregate device's last cycle.
    std::optional<std::uint32_t> drivingNode(AudioObjectID aggregate) const;
    // The node that drove the graph in the last cycle of the aggregate device's private sink.
    std::optional<std::uint32_t> sinkDrivingNode(AudioObjectID aggregate) const;
    // The waits for the server's answers so far that were answered: how many, their total and
    // the longest.
    struct RoundTrips {
        std::uint64_t count = 0;
        double totalSeconds = 0;
        double longestSeconds = 0;
    };
    RoundTrips roundTrips() const;

    struct Impl;

private:
    explicit PipeWireAudioSystem(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tonlark
