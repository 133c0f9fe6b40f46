/*
 * Builds the values that the audio types declare: text for four-character codes, float stream
 * formats, heap-allocated strings and descriptions of process taps. The functions share no state,
 * and each tap description draws its own random UUID.
 */
#include "platform/audio/AudioTypes.h"

#include "platform/audio/AudioString.h"
#include "platform/audio/ProcessTapDescription.h"

namespace tonlark {

std::string fourCharText(std::uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Reads from the top byte down, so 0x6C70636D gives "lpcm". One unprintable byte turns the
        // whole code into a signed number: 0xFFFFFFCE gives "-50".
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c < 0x20 || c > 0x7E) return std::to_string(static_cast<std::int32_t>(code));
        text += c;
    }
    return text;
}

AudioStreamDescription AudioStreamDescription::float32(double rate, std::uint32_t channels,
                                                       bool interleaved) {
    AudioStreamDescription d;
    d.sampleRate = rate;
    d.formatID = AudioFormat::linearPCM;
    d.formatFlags = AudioFormat::flagFloat | AudioFormat::flagPacked |
                    (interleaved ? 0u : AudioFormat::flagNonInterleaved);
    // With separate buffers a frame counts one channel's sample: two channels give 8 bytes
    // interleaved, 4 otherwise.
    d.bytesPerFrame = interleaved ? 4 * channels : 4;
    d.bytesPerPacket = d.bytesPerFrame;
    d.framesPerPacket = 1;
    d.channelsPerFrame = channels;
    d.bitsPerChannel = 32;
    return d;
}

// The caller owns the result and gives it back through release, which accepts null.
const AudioString* AudioString::create(std::string value) { return new AudioString(std::move(value)); }

void AudioString::release(const AudioString* string) { delete string; }

ProcessTapDescription ProcessTapDescription::stereoMixdown(std::vector<AudioObjectID> processes) {
    ProcessTapDescription d;
    d.uuid = Uuid::random().text();
    d.processes = std::move(processes);
    return d;
}

ProcessTapDescription ProcessTapDescription::excluding(std::vector<AudioObjectID> processes,
                                                       std::string deviceUID, std::uint32_t stream) {
    ProcessTapDescription d;
    d.uuid = Uuid::random().text();
    d.processes = std::move(processes);
    // Turns the meaning of processes around: they are now the ones left out.
    d.isExclusive = true;
    d.deviceUID = std::move(deviceUID);
    d.stream = stream;
    return d;
}

}  // namespace tonlark
