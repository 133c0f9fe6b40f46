/*
 * Answers process queries from a map keyed by pid, as a filled struct, a C string or a short text.
 * Each of these four reads runs the hook through beforeRead, then takes the lock and looks the pid
 * up, so a change the hook makes is already seen by that same read. The setters and entry() take
 * the lock but do not run the hook.
 */
#include "platform/proc/SimulatedProcessTable.h"

#include <algorithm>
#include <cstring>

namespace tonlark {

SimulatedProcessTable::SimulatedProcessTable(const std::vector<AudioProcessSpec>& processes) {
    for (const auto& p : processes)
        if (p.pid > 0)
            entries_[p.pid] = Entry{p.pid,          p.parentPid, p.executablePath, p.startTime,
                                    p.controlGroup, p.flatpakID, p.flatpakInstance};
}

// Copies the hook under the lock and calls it after the lock is released. The mutex is not
// recursive, so a hook that calls remove() or a setter would deadlock if it ran with the lock
// held.
void SimulatedProcessTable::beforeRead(std::int32_t pid) const {
    ReadHook hook;
    {
        std::lock_guard lock(mutex_);
        hook = hook_;
    }
    if (hook) hook(pid);
}

int SimulatedProcessTable::bsdInfo(std::int32_t pid, ProcessBsdInfo* info, int size) const {
    // A null or too small buffer is turned away before the hook runs, so such a call cannot change
    // the table.
    if (info == nullptr || size < static_cast<int>(sizeof(ProcessBsdInfo))) return 0;
    beforeRead(pid);
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(pid);
    if (it == entries_.end()) return 0;
    info->pid = pid;
    info->parentPid = it->second.parentPid;
    // The start time is split into whole seconds and the rest: 1'700'000'000'250'000 gives
    // 1'700'000'000 seconds and 250'000 microseconds.
    info->startSeconds = it->second.startTime / 1'000'000;
    info->startMicroseconds = it->second.startTime % 1'000'000;
    return static_cast<int>(sizeof(ProcessBsdInfo));
}

int SimulatedProcessTable::path(std::int32_t pid, char* buffer, std::uint32_t size) const {
    if (buffer == nullptr || size == 0) return 0;
    beforeRead(pid);
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(pid);
    if (it == entries_.end() || it->second.executablePath.empty()) return 0;
    const std::string& text = it->second.executablePath;
    // One byte is kept for the terminator, and a longer path is cut without an error. With size 5,
    // "/usr/bin" becomes "/usr" and 4 is returned, as the terminator is not counted.
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

std::optional<std::string> SimulatedProcessTable::controlGroupText(std::int32_t pid) const {
    beforeRead(pid);
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(pid);
    // An unknown pid and an empty group give the same answer, so a caller cannot tell them apart.
    if (it == entries_.end() || it->second.controlGroup.empty()) return std::nullopt;
    return "0::" + it->second.controlGroup + "\n";
}

std::optional<std::string> SimulatedProcessTable::sandboxInfoText(std::int32_t pid) const {
    beforeRead(pid);
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(pid);
    if (it == entries_.end() || it->second.flatpakID.empty()) return std::nullopt;
    std::string text = "[Application]\nname=" + it->second.flatpakID + "\n";
    // The instance section is left out when there is no instance; the application id alone decides
    // whether there is a text at all.
    if (!it->second.flatpakInstance.empty()) text += "\n[Instance]\ninstance-id=" + it->second.flatpakInstance + "\n";
    return text;
}

void SimulatedProcessTable::add(const Entry& entry) {
    std::lock_guard lock(mutex_);
    entries_[entry.pid] = entry;
}

void SimulatedProcessTable::remove(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    entries_.erase(pid);
}

void SimulatedProcessTable::setParent(std::int32_t pid, std::int32_t parent) {
    std::lock_guard lock(mutex_);
    // An unknown pid is ignored rather than created; the other setters do the same, so only the
    // constructor and add() bring in entries.
    if (auto it = entries_.find(pid); it != entries_.end()) it->second.parentPid = parent;
}

void SimulatedProcessTable::setStartTime(std::int32_t pid, std::uint64_t startTime) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(pid); it != entries_.end()) it->second.startTime = startTime;
}

void SimulatedProcessTable::setExecutablePath(std::int32_t pid, std::string path) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(pid); it != entries_.end()) it->second.executablePath = std::move(path);
}

void SimulatedProcessTable::setControlGroup(std::int32_t pid, std::string group) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(pid); it != entries_.end()) it->second.controlGroup = std::move(group);
}

// Returns a copy, so the result stays valid when the entry is later changed or removed.
std::optional<SimulatedProcessTable::Entry> SimulatedProcessTable::entry(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(pid);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void SimulatedProcessTable::setReadHook(ReadHook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

}  // namespace tonlark
