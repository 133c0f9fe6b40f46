#pragma once

namespace tonlark {

// Opens the desktop's sound settings, where the user decides which programs may record and
// play sound: the first sound-settings program of the desktop that is installed. Nothing
// happens when there is none.
void openDesktopSoundSettings();

}  // namespace tonlark
