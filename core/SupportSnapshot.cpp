/*
 * Converts the diagnostics snapshot to JSON and back, and renders it as readable text. Encoder and
 * decoder are tied together by the field names alone, so a name added or changed in one must be
 * added or changed in the other. The text is built from the encoder's output, which is parsed
 * again just to sort its keys.
 */
#include "core/SupportSnapshot.h"

namespace tonlark {

// The order of the calls sets the key order of the encoded JSON, but not of reportText(), which
// sorts.
OrderedJson JsonCodec<SupportSnapshot>::encode(const SupportSnapshot& s) {
    return JsonWriter()
        .field("reportVersion", s.reportVersion)
        .field("appVersion", s.appVersion)
        .field("operatingSystem", s.operatingSystem)
        .field("architecture", s.architecture)
        .field("discoveryEnabled", s.discoveryEnabled)
        .field("audioCallbacksObservedThisSession", s.audioCallbacksObservedThisSession)
        .field("visibleSourceCount", s.visibleSourceCount)
        .field("eligibleSourceCount", s.eligibleSourceCount)
        .field("activeControlCount", s.activeControlCount)
        .field("failedSourceCount", s.failedSourceCount)
        .field("availableOutputCount", s.availableOutputCount)
        .field("hardwareQuerySucceeded", s.hardwareQuerySucceeded)
        .field("defaultOutputAvailable", s.defaultOutputAvailable)
        .field("outputSampleRate", s.outputSampleRate)
        .field("cleanupRequiresRestart", s.cleanupRequiresRestart)
        .field("recoveryKind", s.recoveryKind)
        .field("audioErrorCode", s.audioErrorCode)
        .field("shortcutEnabled", s.shortcutEnabled)
        .field("shortcutRegistered", s.shortcutRegistered)
        .take();
}

SupportSnapshot JsonCodec<SupportSnapshot>::decode(const Json& j) {
    const JsonReader r(j);
    // The struct has no default constructor, so the three strings are read first and the other
    // fields are assigned afterwards.
    SupportSnapshot s(r.required<std::string>("appVersion"), r.required<std::string>("operatingSystem"),
                      r.required<std::string>("architecture"));
    // Taken as stored, without comparing it to the current default of 1.
    s.reportVersion = r.required<int>("reportVersion");
    s.discoveryEnabled = r.required<bool>("discoveryEnabled");
    s.audioCallbacksObservedThisSession = r.required<bool>("audioCallbacksObservedThisSession");
    s.visibleSourceCount = r.required<int>("visibleSourceCount");
    s.eligibleSourceCount = r.required<int>("eligibleSourceCount");
    s.activeControlCount = r.required<int>("activeControlCount");
    s.failedSourceCount = r.required<int>("failedSourceCount");
    s.availableOutputCount = r.required<int>("availableOutputCount");
    s.hardwareQuerySucceeded = r.required<bool>("hardwareQuerySucceeded");
    s.defaultOutputAvailable = r.required<bool>("defaultOutputAvailable");
    // An absent rate stays empty rather than becoming 0, so "not known" remains distinct from a
    // number.
    s.outputSampleRate = r.optional<double>("outputSampleRate");
    s.cleanupRequiresRestart = r.required<bool>("cleanupRequiresRestart");
    s.recoveryKind = r.optional<RecoveryKind>("recoveryKind");
    s.audioErrorCode = r.optional<std::int32_t>("audioErrorCode");
    s.shortcutEnabled = r.required<bool>("shortcutEnabled");
    s.shortcutRegistered = r.required<bool>("shortcutRegistered");
    return s;
}

std::string SupportSnapshot::reportText() const {
    // Parsing and dumping both throw on text that is not valid UTF-8, so both stay inside the try.
    try {
        // A plain nlohmann::json keeps its keys sorted.
        const nlohmann::json sorted = nlohmann::json::parse(printJson(toJson(*this)));
        // Two spaces per level. "activeControlCount" comes first here, although "reportVersion" is
        // encoded first.
        return sorted.dump(2);
    } catch (const std::exception&) {
        return "Diagnostic report unavailable.";
    }
}

}  // namespace tonlark
