// The readers of a process's control group and sandbox information: any text either names a
// group, a unit and a sandbox that hold what they promise, or gives nothing.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ProcessGroup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tonlark::ProcessGroup;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto group = ProcessGroup::controlGroup(text);
    if (group && (group->empty() || group->front() != '/')) std::abort();
    for (const std::string_view path : {std::string_view(text), group ? std::string_view(*group) : std::string_view()}) {
        if (const auto unit = ProcessGroup::appUnit(path)) {
            if (unit->applicationID.empty() || !unit->unit.starts_with("app-")) std::abort();
            if (path.find(unit->unit) == std::string_view::npos) std::abort();
        }
    }
    if (const auto sandbox = ProcessGroup::sandbox(text, group)) {
        if (sandbox->applicationID.empty()) std::abort();
    }
    return 0;
}
