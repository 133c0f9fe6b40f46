#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioScenario.h"
#include "platform/proc/ProcessTable.h"

namespace tonlark {

// The process table of a simulated machine: the processes a scenario declares (also those
// without an audio object), with their parents, executable paths, start times, control groups
// and Flatpak sandboxes. The world
// can change under it as a real one does: processes exit, pids are reused by new runs, facts
// change between two reads. Thread-safe.
class SimulatedProcessTable final : public ProcessTable {
public:
    struct Entry final {
        std::int32_t pid = 0;
        std::int32_t parentPid = 1;
        std::string executablePath;   // empty: the path cannot be read
        std::uint64_t startTime = 0;  // microseconds since 1970; 0: unknown
        std::string controlGroup{};   // empty: the group cannot be read
        std::string flatpakID{};      // empty: outside a sandbox
        std::string flatpakInstance{};
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    // Called with the pid before every read of a process's facts, outside the table's lock, so
    // it may change the table (a process that exits or restarts between two reads).
    using ReadHook = std::function<void(std::int32_t pid)>;

    SimulatedProcessTable() = default;
    // Every process with a pid above 0, as SimulatedAudioSystem::processTable() or a scenario
    // lists them; a later process with the same pid replaces an earlier one.
    explicit SimulatedProcessTable(const std::vector<AudioProcessSpec>& processes);

    // --- ProcessTable
    int bsdInfo(std::int32_t pid, ProcessBsdInfo* info, int size) const override;
    int path(std::int32_t pid, char* buffer, std::uint32_t size) const override;
    // "0::<group>", as a system with one control-group hierarchy writes it.
    std::optional<std::string> controlGroupText(std::int32_t pid) const override;
    // The sandbox's application id and instance, as Flatpak writes them.
    std::optional<std::string> sandboxInfoText(std::int32_t pid) const override;

    // --- the world
    // Adds a process run, replacing the run that had the same pid.
    void add(const Entry& entry);
    // The process is gone: its facts are unknown from now on.
    void remove(std::int32_t pid);
    void setParent(std::int32_t pid, std::int32_t parent);
    void setStartTime(std::int32_t pid, std::uint64_t startTime);
    void setExecutablePath(std::int32_t pid, std::string path);
    void setControlGroup(std::int32_t pid, std::string group);
    std::optional<Entry> entry(std::int32_t pid) const;
    void setReadHook(ReadHook hook);

private:
    void beforeRead(std::int32_t pid) const;

    mutable std::mutex mutex_;
    std::map<std::int32_t, Entry> entries_;
    ReadHook hook_;
};

}  // namespace tonlark
