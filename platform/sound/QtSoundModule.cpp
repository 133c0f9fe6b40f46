// The loadable module of the Qt Multimedia output: one entry point that makes an output.
#include <QtGlobal>

#include "platform/sound/QtSoundModule.h"
#include "platform/sound/QtSoundOutput.h"

extern "C" Q_DECL_EXPORT tonlark::SoundOutput* tonlark_make_qt_sound_output() {
    return new tonlark::QtSoundOutput();
}
