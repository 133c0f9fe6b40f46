#pragma once

// The buffers the audio system hands to an IO procedure, the time stamps and the IO procedure
// signature are the audio system's own records (platform/audio/AudioBufferList.h). Of the
// layouts a device may deliver, the render path accepts exactly two forms of a stereo signal
// (see `viewStereoBuffers`): one buffer with two interleaved channels, or two buffers with one
// channel each.
#include "platform/audio/AudioBufferList.h"
