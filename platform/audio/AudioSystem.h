#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AggregateDeviceDescription.h"
#include "platform/audio/AudioString.h"
#include "platform/audio/AudioTypes.h"
#include "platform/audio/ProcessTapDescription.h"

namespace tonlark {

// A property listener: told which object changed and which of its addresses.
using AudioPropertyListener = std::function<void(AudioObjectID, const std::vector<AudioPropertyAddress>&)>;
// A registered listener is identified by this pointer: removing it takes the very block that
// was added, not another block that does the same.
using AudioPropertyListenerBlock = std::shared_ptr<const AudioPropertyListener>;

inline AudioPropertyListenerBlock makeAudioPropertyListenerBlock(AudioPropertyListener listener) {
    return std::make_shared<const AudioPropertyListener>(std::move(listener));
}

// Runs work on the main thread later (never inline): the owner's event loop.
using AudioMainDispatcher = std::function<void(std::function<void()>)>;

// The audio hardware service: objects with properties, process taps, aggregate devices and IO
// procedures. Every call may be made from any thread; listeners are delivered through the main
// dispatcher. A call into the service from inside an IO procedure is not allowed.
//
// Data is exchanged as raw bytes, as the property's type dictates: object lists are arrays of
// AudioObjectID, 32-bit values are std::uint32_t, rates are doubles, volumes are floats, stream
// formats are AudioStreamDescription and strings are AudioStringRef (the reader releases them).
class AudioSystem {
public:
    virtual ~AudioSystem() = default;

    // The system's own words for a status one of its calls returned, naming the system, as a
    // user reads them: "PipeWire: No such file or directory".
    virtual std::string statusText(AudioStatus status) const = 0;

    // --- properties
    virtual bool hasProperty(AudioObjectID object, const AudioPropertyAddress& address) = 0;
    virtual AudioStatus isPropertySettable(AudioObjectID object, const AudioPropertyAddress& address,
                                           bool& settable) = 0;
    virtual AudioStatus getPropertyDataSize(AudioObjectID object, const AudioPropertyAddress& address,
                                            std::uint32_t& size) = 0;
    // ioSize is the capacity of data on entry and the bytes written on return, which may be less.
    virtual AudioStatus getPropertyData(AudioObjectID object, const AudioPropertyAddress& address,
                                        std::uint32_t& ioSize, void* data) = 0;
    virtual AudioStatus setPropertyData(AudioObjectID object, const AudioPropertyAddress& address,
                                        std::uint32_t size, const void* data) = 0;

    // --- listeners, delivered on the main thread through the installed dispatcher. Adding or
    // removing a listener on an object that has gone (an unplugged device, its streams, an ended
    // process) fails with '!obj', and such an object's listeners are gone with it. A notification
    // already handed to the dispatcher still runs after its listener was removed.
    virtual AudioStatus addPropertyListenerBlock(AudioObjectID object, const AudioPropertyAddress& address,
                                                 const AudioPropertyListenerBlock& block) = 0;
    virtual AudioStatus removePropertyListenerBlock(AudioObjectID object, const AudioPropertyAddress& address,
                                                    const AudioPropertyListenerBlock& block) = 0;
    virtual void setMainDispatcher(AudioMainDispatcher dispatcher) = 0;

    // --- process taps and aggregate devices. A creation that fails may still have made its
    // object and set the id: a caller destroys any id it got back.
    virtual AudioStatus createProcessTap(const ProcessTapDescription& description, AudioObjectID& tap) = 0;
    virtual AudioStatus destroyProcessTap(AudioObjectID tap) = 0;
    virtual AudioStatus createAggregateDevice(const AggregateDeviceDescription& description,
                                              AudioObjectID& device) = 0;
    // Once this returns 0 no IO procedure of the device runs, nor will again.
    virtual AudioStatus destroyAggregateDevice(AudioObjectID device) = 0;

    // --- IO procedures. A procedure runs on its device's real-time thread, at the same time as
    // those of other devices; a cycle's frame count may change from one cycle to the next, cycles
    // may be missed, and the input, current and output times differ.
    virtual AudioStatus createIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                                       AudioDeviceIOProcID& id) = 0;
    // Once this returns 0 the procedure is not running (a cycle in flight has finished) and never
    // runs again.
    virtual AudioStatus destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID id) = 0;
    virtual AudioStatus startDevice(AudioObjectID device, AudioDeviceIOProcID id) = 0;
    // Once this returns 0 the procedure is not running until it is started again.
    virtual AudioStatus stopDevice(AudioObjectID device, AudioDeviceIOProcID id) = 0;
};

}  // namespace tonlark
