// TEMPORARY: weak stand-ins for the restore-membership operations of MixerWorkspace that control
// sessions call, until the workspace's own (strong) definitions are in the tree; theirs replace
// these at link time. Delete this file (and its line in model/CMakeLists.txt) once they are.

#include "library/MixerWorkspace.h"

namespace tonlark {

__attribute__((weak)) void MixerWorkspace::markRestored(const std::string&) {}

__attribute__((weak)) void MixerWorkspace::includeInRestore(const std::string&) {}

__attribute__((weak)) void MixerWorkspace::excludeFromRestore(const std::string&) {}

__attribute__((weak)) void MixerWorkspace::resetListeningControl() {}

}  // namespace tonlark
