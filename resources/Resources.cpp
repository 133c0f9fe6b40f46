/*
 * Supplies the voice sample's path, whose leading colon selects Qt's resource system.
 */
#include "resources/Resources.h"

namespace tonlark {

const char* Resources::sampleVoice() { return ":/tonlark/SampleVoice.wav"; }

}  // namespace tonlark
