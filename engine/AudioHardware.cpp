/*
 * Turns the audio system's status-code calls into plain values, with a non-zero status thrown as
 * an AudioFailure. The id-list reader also feeds the two checks: one walks a device's streams and
 * adds up their channels, the other compares the output devices of each process with the wanted
 * one. Both checks report a mismatch only by throwing, and a pass describes just the moment of the
 * call. The executable path lookup stands apart: it does not use the audio system and reports
 * failure as an empty optional.
 */
#include "engine/AudioHardware.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/Utf8.h"
#include "engine/render/ProcessInfo.h"

namespace tonlark {

std::vector<AudioObjectID> AudioHardware::readAudioObjectIDs(AudioObjectID object, std::uint32_t selector,
                                                             std::uint32_t scope) const {
    const AudioPropertyAddress address{selector, scope, kAudioElementMain};
    std::uint32_t size = 0;
    if (const AudioStatus status = system_->getPropertyDataSize(object, address, size))
        throw AudioFailure("List audio objects", status, *system_);
    // An empty list is an ordinary result, not a failure, and needs no second call.
    if (size == 0) return {};
    // Read with the size of the slots allocated: a size that is not a multiple of 4 must not let
    // the read write past them.
    const std::size_t slots = size / sizeof(AudioObjectID);
    // A size of 1 to 3 bytes gives no whole slot; the vector still gets one element so that data()
    // points at real storage, while ioSize is 0. A size of 10 gives 2 slots and an ioSize of 8.
    std::vector<AudioObjectID> ids(slots == 0 ? 1 : slots, 0);
    std::uint32_t ioSize = static_cast<std::uint32_t>(slots * sizeof(AudioObjectID));
    if (const AudioStatus status = system_->getPropertyData(object, address, ioSize, ids.data()))
        throw AudioFailure("Read audio objects", status, *system_);
    // The list can change between the two calls. With 3 slots and 8 bytes reported by the read, 2
    // ids remain; the min keeps a larger reported size from padding the list with zero ids.
    ids.resize(std::min<std::size_t>(slots, ioSize / sizeof(AudioObjectID)));
    return ids;
}

std::string AudioHardware::readStringProperty(AudioObjectID object, std::uint32_t selector) const {
    AudioStringRef ref = nullptr;
    std::uint32_t size = sizeof ref;
    if (const AudioStatus status = system_->getPropertyData(object, {selector}, size, &ref))
        throw AudioFailure("Read audio name", status, *system_);
    const AudioStringHolder held(ref);
    if (!held) throw AudioFailure("Read empty audio name", -1);
    return held->value();
}

std::uint32_t AudioHardware::readUInt32Property(AudioObjectID object, std::uint32_t selector) const {
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    if (const AudioStatus status = system_->getPropertyData(object, {selector}, size, &value))
        throw AudioFailure("Read audio property", status, *system_);
    return value;
}

double AudioHardware::readNominalSampleRate(AudioObjectID device) const {
    double rate = 0;
    std::uint32_t size = sizeof rate;
    if (const AudioStatus status =
            system_->getPropertyData(device, {AudioSelector::nominalSampleRate}, size, &rate))
        throw AudioFailure("Read output sample rate", status, *system_);
    return rate;
}

void AudioHardware::checkStereoFloatStreams(AudioObjectID device, std::uint32_t scope, double rate) const {
    const auto streams = readAudioObjectIDs(device, AudioSelector::streams, scope);
    // Summed in 64 bits so that huge channel counts do not wrap round to exactly 2.
    std::uint64_t channels = 0;
    for (AudioObjectID stream : streams) {
        AudioStreamDescription format;
        std::uint32_t size = sizeof format;
        if (const AudioStatus status =
                system_->getPropertyData(stream, {AudioSelector::virtualFormat}, size, &format))
            throw AudioFailure("Read playback format", status, *system_);
        // Big-endian is part of the mask but not of the expected value, so that flag must be
        // clear. The interleaving flag is left out because both layouts are accepted.
        const std::uint32_t significant =
            AudioFormat::flagFloat | AudioFormat::flagBigEndian | AudioFormat::flagPacked;
        const bool nonInterleaved = (format.formatFlags & AudioFormat::flagNonInterleaved) != 0;
        // A non-interleaved frame covers one channel per buffer, so it is 4 bytes whatever the
        // channel count; interleaved stereo is 4 * 2 = 8.
        const std::uint64_t bytesPerFrame = nonInterleaved ? 4 : 4ull * format.channelsPerFrame;
        const bool passes =
            format.formatID == AudioFormat::linearPCM &&
            (format.formatFlags & significant) == (AudioFormat::flagFloat | AudioFormat::flagPacked) &&
            format.bitsPerChannel == 32 && format.sampleRate == rate && format.framesPerPacket == 1 &&
            format.bytesPerFrame == bytesPerFrame;
        if (!passes)
            throw AudioFailure("Control requires matching stereo Float32 streams", unsupportedFormatStatus);
        channels += format.channelsPerFrame;
    }
    // The total counts, not the number of streams: two mono streams pass like one stereo stream. A
    // scope without streams skips the loop and fails here with 0.
    if (channels != 2)
        throw AudioFailure("Control requires exactly two channels and no microphone input",
                           unsupportedFormatStatus);
}

void AudioHardware::checkProcessOutput(const std::vector<AudioObjectID>& processes,
                                       AudioObjectID device) const {
    // Without this test an empty list would skip the loop and pass unchecked.
    if (processes.empty()) throw AudioFailure("No app audio processes", -1);
    for (AudioObjectID process : processes) {
        const auto devices = readAudioObjectIDs(process, AudioSelector::processDevices, AudioScope::output);
        // all_of is true for an empty range, so a process that reports no output device has to be
        // refused separately.
        const bool onlyDevice = !devices.empty() && std::all_of(devices.begin(), devices.end(),
                                                                [&](AudioObjectID d) { return d == device; });
        if (!onlyDevice)
            throw AudioFailure(
                "This app uses a separate audio output; control supports the system default output only", -1);
    }
}

std::optional<std::string> AudioHardware::processPath(std::int32_t pid) {
    std::array<char, 4096> buffer{};
    if (readProcessPath(pid, buffer.data(), static_cast<std::uint32_t>(buffer.size())) < 1)
        return std::nullopt;
    // The search is bounded by the buffer, so a path that fills all 4096 bytes without a
    // terminating zero is still taken at its full length.
    const void* zero = std::memchr(buffer.data(), 0, buffer.size());
    const std::size_t length = zero ? static_cast<const char*>(zero) - buffer.data() : buffer.size();
    return utf8::replacingInvalid(std::string_view(buffer.data(), length));
}

}  // namespace tonlark
