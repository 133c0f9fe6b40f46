/*
 * Turns JSON text into an AudioScenario and stops at the first entry it cannot accept, so a caller
 * gets a whole scenario or an AudioScenarioError, never part of one. Each builder first refuses
 * unknown keys, then starts from a default-constructed struct and overwrites just the fields whose
 * keys are present. A path string travels down through the builders and grows at each level, which
 * lets an error name the exact entry. The folder for sound files travels the same way, from the
 * load function through the process builder to the sound builder.
 */
#include "platform/audio/AudioScenarioLoader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <type_traits>
#include <initializer_list>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/defaults/RegularFile.h"

namespace tonlark {

namespace {

using nlohmann::json;

// Paths build up from the caller, as in "devices[1].outputStreams[0].channels: at most 64
// channels"; an empty path leaves the bare message. The noreturn attribute matters because integer
// and layout end in a call to this and return nothing after it.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw AudioScenarioError(where.empty() ? what : where + ": " + what);
}

void onlyKeys(const json& object, const std::string& where, std::initializer_list<const char*> keys) {
    // Looking up a key in a JSON value that is not an object finds nothing, so without this check
    // a list or a number would pass as an entry with every field left at its default.
    if (!object.is_object()) fail(where, "expected an object");
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (!known) fail(where, "unknown key \"" + key + "\"");
    }
}

// An integer of type T: a JSON integer, or a number with an integral value, within T's range.
template <typename T>
T integer(const json& value, const std::string& where) {
    using Limits = std::numeric_limits<T>;
    const std::string range = std::to_string(Limits::min()) + " ... " + std::to_string(Limits::max());
    // The parser stores integers without a minus sign as unsigned, so values above the signed
    // 64-bit range, which a uint64 field may hold, arrive here.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(Limits::max())) return static_cast<T>(u);
    } else if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        // Non-negative values are compared as unsigned, which keeps the comparison valid for a
        // 64-bit unsigned T. A negative value can pass only for a signed T: -1 is accepted for a
        // pid's type but refused for a channel count.
        if (i >= 0 ? static_cast<std::uint64_t>(i) <= static_cast<std::uint64_t>(Limits::max())
                   : Limits::is_signed && i >= static_cast<std::int64_t>(Limits::min())) {
            return static_cast<T>(i);
        }
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        // 512.0 and 5.12e2 count as the integer 512, while 512.5 is refused.
        if (std::trunc(d) != d) fail(where, "expected an integer");
        // Both bounds as doubles: min is exact; max + 1 is a power of two, also exact.
        const double below = static_cast<double>(Limits::min());
        // Halving before adding 1 avoids overflow in T. For int32, 2147483647 / 2 + 1 is
        // 1073741824, and doubling it as a double gives 2147483648. The test below is strict
        // because that bound is already one too many.
        const double above = 2.0 * static_cast<double>(Limits::max() / 2 + 1);
        if (d >= below && d < above) return static_cast<T>(d);
    } else {
        fail(where, "expected an integer");
    }
    // Reached by a number of any form that failed its range test: -1 for a uint32 gives "outside 0
    // ... 4294967295".
    fail(where, "outside " + range);
}

// Overwrites out only when the key is present, so the value the caller put there beforehand is the
// default. A null is not treated as absent: it fails as a wrong type.
template <typename T>
void read(const json& object, const char* key, T& out, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) return;
    const std::string at = where + "." + key;
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // The library's own conversion would cast silently, turning 2.7 into 2 or wrapping a value
        // that is too large, so integers take the checked route.
        out = integer<T>(*it, at);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) fail(at, "wrong type (expected true or false)");
        out = it->get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) fail(at, "wrong type (expected a string)");
        out = it->get<std::string>();
    } else {
        // Serves the remaining types, such as the list of device UIDs. The library's exception is
        // replaced by one that carries the entry's path.
        try {
            out = it->get<T>();
        } catch (const json::exception&) {
            fail(at, "wrong type");
        }
    }
}

// Reads a real number, taking an integer such as 48000 as well as 48000.0. Limits beyond being
// finite are left to the caller, since they differ from field to field.
double number(const json& object, const char* key, double fallback, const std::string& where) {
    double value = fallback;
    auto it = object.find(key);
    if (it == object.end()) return value;
    if (!it->is_number()) fail(where + "." + key, "expected a number");
    value = it->get<double>();
    if (!std::isfinite(value)) fail(where + "." + key, "expected a finite number");
    return value;
}

BufferLayout layout(const json& object, const char* key, BufferLayout fallback, const std::string& where) {
    std::string text;
    read(object, key, text, where);
    // An empty string is treated like an absent key and gives the fallback.
    if (text.empty()) return fallback;
    if (text == "interleaved") return BufferLayout::interleaved;
    if (text == "separate") return BufferLayout::separate;
    fail(where + "." + key, "expected \"interleaved\" or \"separate\", not \"" + text + "\"");
}

// A list that is present replaces the fallback completely, so "outputStreams": [] describes a
// device without outputs, while leaving the key out keeps the one stereo stream of
// AudioDeviceSpec.
std::vector<AudioStreamSpec> streams(const json& object, const char* key,
                                     std::vector<AudioStreamSpec> fallback, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_array()) fail(where + "." + key, "expected a list");
    std::vector<AudioStreamSpec> out;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const std::string at = where + "." + key + "[" + std::to_string(i) + "]";
        const json& s = (*it)[i];
        onlyKeys(s, at, {"channels", "layout"});
        AudioStreamSpec described;
        read(s, "channels", described.channels, at);
        if (described.channels > 64) fail(at + ".channels", "at most 64 channels");
        described.layout = layout(s, "layout", described.layout, at);
        out.push_back(described);
    }
    return out;
}

AudioDeviceSpec device(const json& d, const std::string& where) {
    onlyKeys(d, where,
             {"uid", "name", "sampleRate", "outputStreams", "inputStreams", "volumes", "isDefault"});
    AudioDeviceSpec described;
    read(d, "uid", described.uid, where);
    read(d, "name", described.name, where);
    described.sampleRate = number(d, "sampleRate", described.sampleRate, where);
    // Written as a negated range so that a value which compares false with everything would be
    // refused too.
    if (!(described.sampleRate >= 8000 && described.sampleRate <= 384000))
        fail(where + ".sampleRate", "outside 8000 ... 384000");
    described.outputStreams = streams(d, "outputStreams", described.outputStreams, where);
    described.inputStreams = streams(d, "inputStreams", described.inputStreams, where);
    read(d, "isDefault", described.isDefault, where);
    // Without this key the device keeps the single settable control at full volume on element 0
    // that its struct starts with.
    if (auto it = d.find("volumes"); it != d.end()) {
        if (it->is_string()) {
            const std::string v = it->get<std::string>();
            if (v == "settable")
                described.volumes = {AudioVolumeSpec{0, true, 1.0f}};
            else if (v == "fixed")
                described.volumes = {AudioVolumeSpec{0, false, 1.0f}};
            else if (v == "none")
                described.volumes.clear();
            else
                fail(where + ".volumes", "expected \"settable\", \"fixed\", \"none\" or a list");
        } else if (it->is_array()) {
            // The default control has to go first, or it would remain beside the listed ones and
            // element 0 could appear twice.
            described.volumes.clear();
            for (std::size_t i = 0; i < it->size(); ++i) {
                const std::string at = where + ".volumes[" + std::to_string(i) + "]";
                const json& v = (*it)[i];
                onlyKeys(v, at, {"element", "settable", "value"});
                AudioVolumeSpec vol;
                read(v, "element", vol.element, at);
                read(v, "settable", vol.settable, at);
                // The range is checked on the double, before it is narrowed to the float that the
                // field holds.
                const double value = number(v, "value", vol.value, at);
                if (!(value >= 0 && value <= 1)) fail(at + ".value", "outside 0 ... 1");
                vol.value = static_cast<float>(value);
                described.volumes.push_back(vol);
            }
        } else {
            fail(where + ".volumes", "expected \"settable\", \"fixed\", \"none\" or a list");
        }
    }
    return described;
}

SoundSpec sound(const json& s, const std::string& where, const std::filesystem::path& base) {
    onlyKeys(s, where, {"kind", "frequency", "levelDB", "pan", "file", "loop", "pattern", "seed"});
    SoundSpec described;
    std::string kind = "tone";
    read(s, "kind", kind, where);
    if (kind == "silence")
        described.kind = SoundSpec::Kind::silence;
    else if (kind == "tone")
        described.kind = SoundSpec::Kind::tone;
    else if (kind == "noise")
        described.kind = SoundSpec::Kind::noise;
    else if (kind == "file") {
        described.kind = SoundSpec::Kind::file;
        // For a file the level is a gain, so its default is 0 dB, unchanged, instead of the -12 dB
        // peak of a generated sound. It must be set before levelDB is read below, where it serves
        // as the fallback.
        described.levelDB = 0;
    } else
        fail(where + ".kind", "expected \"silence\", \"tone\", \"noise\" or \"file\", not \"" + kind + "\"");
    described.frequency = number(s, "frequency", described.frequency, where);
    described.levelDB = number(s, "levelDB", described.levelDB, where);
    described.pan = number(s, "pan", described.pan, where);
    read(s, "loop", described.loop, where);
    read(s, "seed", described.seed, where);
    read(s, "file", described.file, where);
    if (described.kind == SoundSpec::Kind::file) {
        if (described.file.empty()) fail(where + ".file", "a file sound needs a file");
        std::filesystem::path file(described.file);
        // With base "/worlds", "rain.wav" becomes "/worlds/rain.wav". Absolute paths stay as
        // written, and so do relative ones when there is no base.
        if (file.is_relative() && !base.empty()) described.file = (base / file).string();
    }
    // Without a pattern the optional stays empty. An empty pattern object does set it, with 1
    // second on, 0 off and no offset.
    if (auto it = s.find("pattern"); it != s.end()) {
        const std::string at = where + ".pattern";
        onlyKeys(*it, at, {"on", "off", "offset"});
        SoundSpec::Pattern p;
        p.on = number(*it, "on", p.on, at);
        p.off = number(*it, "off", p.off, at);
        p.offset = number(*it, "offset", p.offset, at);
        if (!(p.on >= 0) || !(p.off >= 0)) fail(at, "on and off must be at least 0 seconds");
        described.pattern = p;
    }
    return described;
}

// Besides the fields of AudioProcessSpec this accepts "bundlePath", which is stored nowhere and
// only influences the activation policy.
AudioProcessSpec process(const json& p, const std::string& where, const std::filesystem::path& base) {
    onlyKeys(
        p, where,
        {"pid", "parentPid", "executablePath", "startTime", "controlGroup", "flatpakID", "flatpakInstance",
         "bundleID", "bundleIDReadFails", "bundlePath", "localizedName", "activationPolicy", "iconName", "mediaRole",
         "hasAudioObject", "isSelf", "outputDeviceUIDs", "sound"});
    AudioProcessSpec described;
    read(p, "pid", described.pid, where);
    read(p, "parentPid", described.parentPid, where);
    read(p, "executablePath", described.executablePath, where);
    read(p, "startTime", described.startTime, where);
    read(p, "controlGroup", described.controlGroup, where);
    read(p, "flatpakID", described.flatpakID, where);
    read(p, "flatpakInstance", described.flatpakInstance, where);
    // Null and an absent key both mean the process reports no string, whereas "" is kept as a
    // string that is present but empty.
    if (auto it = p.find("bundleID"); it != p.end()) {
        if (it->is_string())
            described.bundleID = it->get<std::string>();
        else if (!it->is_null())
            fail(where + ".bundleID", "expected a string or null");
    }
    read(p, "bundleIDReadFails", described.bundleIDReadFails, where);
    // An older scenario's application bundle: the process is an application the user sees.
    std::string bundlePath;
    read(p, "bundlePath", bundlePath, where);
    read(p, "localizedName", described.localizedName, where);
    read(p, "activationPolicy", described.activationPolicy, where);
    if (!described.activationPolicy.empty() && described.activationPolicy != "regular" &&
        described.activationPolicy != "accessory" && described.activationPolicy != "prohibited")
        fail(where + ".activationPolicy", "expected \"regular\", \"accessory\" or \"prohibited\"");
    // Runs after the policy was read and checked, so an explicit one wins: a bundle path with
    // "accessory" stays "accessory".
    if (!bundlePath.empty() && described.activationPolicy.empty()) described.activationPolicy = "regular";
    read(p, "iconName", described.iconName, where);
    read(p, "mediaRole", described.mediaRole, where);
    read(p, "hasAudioObject", described.hasAudioObject, where);
    read(p, "isSelf", described.isSelf, where);
    read(p, "outputDeviceUIDs", described.outputDeviceUIDs, where);
    if (auto it = p.find("sound"); it != p.end()) described.sound = sound(*it, where + ".sound", base);
    // The pid defaults to 0, so leaving it out is an error except for this program's own process.
    // The check needs isSelf to have been read already.
    if (described.pid <= 0 && !described.isSelf) fail(where + ".pid", "a process needs a pid above 0");
    return described;
}


}  // namespace

AudioScenario parseAudioScenario(std::string_view text, const std::filesystem::path& baseDirectory) {
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // A syntax error, or a number beyond what a double holds (1e400).
        fail("", std::string("not valid JSON (") + e.what() + ")");
    }
    // There is no key for the cycles field, so a parsed scenario keeps the defaults of
    // AudioCycleSpec.
    onlyKeys(root, "scenario",
             {"sampleRate", "framesPerCycle", "aggregateLayout", "devices", "processes", "bundles", "addSelfProcess",
              "ownBundleID"});
    AudioScenario scenario;
    scenario.sampleRate = number(root, "sampleRate", scenario.sampleRate, "scenario");
    if (!(scenario.sampleRate >= 8000 && scenario.sampleRate <= 384000))
        fail("scenario.sampleRate", "outside 8000 ... 384000");
    read(root, "framesPerCycle", scenario.framesPerCycle, "scenario");
    if (scenario.framesPerCycle < 16 || scenario.framesPerCycle > 8192)
        fail("scenario.framesPerCycle", "outside 16 ... 8192");
    scenario.aggregateLayout = layout(root, "aggregateLayout", scenario.aggregateLayout, "scenario");
    read(root, "addSelfProcess", scenario.addSelfProcess, "scenario");
    read(root, "ownBundleID", scenario.ownBundleID, "scenario");
    if (auto it = root.find("devices"); it != root.end()) {
        if (!it->is_array()) fail("devices", "expected a list");
        for (std::size_t i = 0; i < it->size(); ++i)
            scenario.devices.push_back(device((*it)[i], "devices[" + std::to_string(i) + "]"));
    }
    // Only processes need the base directory, since sounds are the only entries that name files.
    if (auto it = root.find("processes"); it != root.end()) {
        if (!it->is_array()) fail("processes", "expected a list");
        for (std::size_t i = 0; i < it->size(); ++i)
            scenario.processes.push_back(
                process((*it)[i], "processes[" + std::to_string(i) + "]", baseDirectory));
    }
    // Older scenarios described application bundles; an application's identity is now its
    // process's own, so the list is read and left aside.
    if (auto it = root.find("bundles"); it != root.end() && !it->is_array()) fail("bundles", "expected a list");
    return scenario;
}

AudioScenario loadAudioScenario(const std::filesystem::path& path) {
    std::error_code error;
    const auto text = readRegularFile(path, maxAudioScenarioBytes, error);
    if (!text) {
        throw AudioScenarioError("audio scenario " + path.string() + ": cannot be opened (" + error.message() + ")");
    }
    try {
        // A bare file name has an empty parent path, in which case relative sound files are left
        // relative.
        return parseAudioScenario(*text, path.parent_path());
    } catch (const AudioScenarioError& e) {
        // This handler must precede the general one, because AudioScenarioError is itself a
        // std::exception and would otherwise be reported as "cannot be read".
        throw AudioScenarioError("audio scenario " + path.string() + ": " + e.what());
    } catch (const std::exception& e) {
        throw AudioScenarioError("audio scenario " + path.string() + ": cannot be read (" + e.what() + ")");
    }
}

// The built-in text passes through the same checks as a file, with no base directory.
AudioScenario defaultAudioScenario() { return parseAudioScenario(defaultAudioScenarioJSON()); }

AudioScenario audioScenarioFromEnvironment() {
    const char* path = std::getenv("TONLARK_AUDIO_SCENARIO");
    // Only an unset or empty variable selects the default; a named file that fails to load throws
    // instead of falling back.
    if (path == nullptr || *path == '\0') return defaultAudioScenario();
    return loadAudioScenario(path);
}

}  // namespace tonlark
