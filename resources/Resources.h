#pragma once

namespace tonlark {

// Where the assets that ship inside the program are, in Qt's resource system.
struct Resources final {
    // The sample-mix preview's voice: a short spoken sample, 16 kHz mono 16-bit WAV.
    static const char* sampleVoice();
};

}  // namespace tonlark
