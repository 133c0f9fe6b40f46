// TEMPORARY: weak stand-ins for the operations of MixerWorkspace that the model reaches (the
// per-device mixes, the workspace's hot keys), until the workspace's own (strong) definitions
// are in the tree; theirs replace these at link time. Delete this file (and its line in model/CMakeLists.txt) once they are.

#include "library/MixerWorkspace.h"

namespace tonlark {

__attribute__((weak)) void MixerWorkspace::saveDeviceProfile() {}

__attribute__((weak)) void MixerWorkspace::activateDevice(const std::string&, const std::string&) {}

__attribute__((weak)) void MixerWorkspace::registerShortcuts() {}

}  // namespace tonlark
