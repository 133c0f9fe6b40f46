/*
 * Turns RIFF WAVE bytes into interleaved stereo floats and writes floats back as 16-bit PCM.
 * Reading loads the whole file first, then walks its chunks once to find the format and the sample
 * bytes, and converts samples after both have been checked. Failures, exceptions included, come
 * back as an empty optional with a message in `error`.
 */
#include "platform/audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>

#include "platform/defaults/RegularFile.h"

namespace tonlark {

namespace {

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Integer samples are divided by half their range, so 16-bit 0x8000 gives -1 and 0x7FFF gives
// 32767/32768. The caller must have checked `bits`: an unexpected width falls to the default case,
// which reads four bytes.
float sampleAt(const unsigned char* p, unsigned bits, bool isFloat) {
    if (isFloat) {
        float f = 0;
        const std::uint32_t word = le32(p);
        std::memcpy(&f, &word, 4);
        // A NaN or infinity would spread through later mixing, so it becomes silence; finite
        // values beyond -1..1 pass unchanged.
        return std::isfinite(f) ? f : 0.0f;
    }
    switch (bits) {
        case 8:
            // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0.
            return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        case 16:
            return static_cast<float>(static_cast<std::int16_t>(le16(p))) / 32768.0f;
        case 24: {
            std::int32_t v = std::int32_t(p[0]) | std::int32_t(p[1]) << 8 | std::int32_t(p[2]) << 16;
            // Extends the sign from 24 to 32 bits: 0xFFFFFF is 16777215, less 16777216 gives -1.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        default:
            return static_cast<float>(static_cast<std::int32_t>(le32(p))) / 2147483648.0f;
    }
}

std::optional<WavSound> decodeWav(std::string_view file, const std::filesystem::path& path, std::string& error) {
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = path.string() + " is not a WAV file";
        return std::nullopt;
    }
    unsigned channels = 0, bits = 0, format = 0;
    double rate = 0;
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const unsigned char* chunk = bytes.data() + at;
        const std::size_t size = le32(chunk + 4);
        // A chunk may claim more bytes than the file holds, as in a recording cut short; what is
        // there is used.
        const std::size_t available = std::min(size, bytes.size() - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            bits = le16(chunk + 22);
            // The real format is the first two bytes of the sub-format, 24 bytes into the chunk
            // body, hence the need for 26.
            if (format == 0xFFFE && available >= 26) format = le16(chunk + 32);  // extensible: sub-format
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = available;
        }
        // Chunks are padded to an even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    const bool isFloat = format == 3;
    if (channels == 0 || rate <= 0 || !(format == 1 || (isFloat && bits == 32)) ||
        !(bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        error = path.string() + " has an unsupported sample format";
        return std::nullopt;
    }
    if (data == nullptr) {
        error = path.string() + " has no sound data";
        return std::nullopt;
    }
    const std::size_t frameBytes = std::size_t(channels) * (bits / 8);
    // A partial frame at the end is dropped: 10 bytes of 16-bit stereo give 2 frames.
    const std::size_t frames = dataSize / frameBytes;
    WavSound sound;
    sound.sampleRate = rate;
    sound.stereo.resize(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const unsigned char* frame = data + f * frameBytes;
        const float left = sampleAt(frame, bits, isFloat);
        const float right = channels > 1 ? sampleAt(frame + bits / 8, bits, isFloat) : left;
        sound.stereo[2 * f] = left;
        sound.stereo[2 * f + 1] = right;
    }
    return sound;
}

}  // namespace

std::optional<WavSound> readWavFile(const std::filesystem::path& path, std::string& error) {
    std::error_code failure;
    std::optional<std::string> file;
    try {
        file = readRegularFile(path, maxWavFileBytes, failure);
    } catch (const std::exception&) {
        failure = std::make_error_code(std::errc::not_enough_memory);
    }
    if (!file) {
        error = "cannot open " + path.string() + " (" + failure.message() + ")";
        return std::nullopt;
    }
    try {
        // Decoding can run out of memory even when loading did not: one byte of 8-bit mono grows
        // to two floats.
        return decodeWav(*file, path, error);
    } catch (const std::exception& e) {
        error = "cannot read " + path.string() + " (" + e.what() + ")";
        return std::nullopt;
    }
}

bool writeWavFile(const std::filesystem::path& path, const std::vector<float>& interleaved, unsigned channels,
                  unsigned sampleRate) {
    std::ofstream out(path, std::ios::binary);
    if (!out || channels == 0) return false;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(interleaved.size() * 2);
    auto put32 = [&](std::uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        out.write(reinterpret_cast<const char*>(b), 4);
    };
    auto put16 = [&](std::uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        out.write(reinterpret_cast<const char*>(b), 2);
    };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36.
    put32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(static_cast<std::uint16_t>(channels));
    put32(sampleRate);
    put32(sampleRate * channels * 2);
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    out.write("data", 4);
    put32(dataBytes);
    for (float s : interleaved) {
        // NaN must go before the clamp, which would let it through to the rounding.
        const float c = std::clamp(std::isfinite(s) ? s : 0.0f, -1.0f, 1.0f);
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
    }
    return static_cast<bool>(out);
}

}  // namespace tonlark
