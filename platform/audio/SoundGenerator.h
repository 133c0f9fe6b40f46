#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioScenario.h"
#include "platform/audio/WavFile.h"

namespace tonlark {

// Makes the sound of one simulated process: a tone, noise, silence or a sound file, switched
// on and off by its pattern. Rendering allocates nothing.
class SoundGenerator final {
public:
    // Rendering is fastest in blocks of `blockFrames`.
    SoundGenerator(const SoundSpec& described, double sampleRate, std::uint32_t blockFrames = 512);

    // Whether the pattern has the sound on at the given frame (counted from the world's start).
    bool isOn(std::uint64_t frame) const;
    // Writes the next `frames` frames as interleaved stereo into `out`.
    void render(float* out, std::uint32_t frames);
    // Why a sound file plays silence instead; empty when it loaded.
    const std::string& error() const { return error_; }

private:
    SoundSpec spec_;
    double rate_;
    float gainLeft_ = 0, gainRight_ = 0;
    double phaseRe_ = 1, phaseIm_ = 0, stepRe_ = 1, stepIm_ = 0, blockRe_ = 1, blockIm_ = 0;
    std::vector<float> rotationCos_, rotationSin_;  // the phase k frames into a block
    std::size_t noiseAt_ = 0;
    std::shared_ptr<const WavSound> file_;
    double position_ = 0, step_ = 1;
    std::string error_;
};

}  // namespace tonlark
