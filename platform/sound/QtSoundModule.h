#pragma once

namespace tonlark {
class SoundOutput;
}  // namespace tonlark

// The entry point of the Qt Multimedia output's loadable module (tonlark-qt-sound.so): makes a
// new, stopped output that the caller owns. Looked up by this name.
extern "C" tonlark::SoundOutput* tonlark_make_qt_sound_output();
