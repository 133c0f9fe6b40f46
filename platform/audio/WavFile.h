#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tonlark {

// Sound read from a WAV file, as interleaved stereo floats (a mono file on both channels; only
// the first two channels of a wider file).
struct WavSound {
    double sampleRate = 0;
    std::vector<float> stereo;

    std::size_t frames() const { return stereo.size() / 2; }
};

// Reads a RIFF WAVE file with PCM samples of 8, 16, 24 or 32 bits or 32-bit floats (also in the
// extensible form). Only a regular file of at most maxWavFileBytes is read. On failure returns
// nothing and says why in `error`.
inline constexpr std::uint64_t maxWavFileBytes = 1ull << 30;
std::optional<WavSound> readWavFile(const std::filesystem::path& path, std::string& error);

// Writes interleaved samples as a 16-bit PCM WAV file (test fixtures, sound examples).
bool writeWavFile(const std::filesystem::path& path, const std::vector<float>& interleaved, unsigned channels,
                  unsigned sampleRate);

}  // namespace tonlark
